#include "ui/fonts/font_install.h"

#include <imgui.h>
#include <imgui_freetype.h>
#include <imgui_internal.h>

#include <algorithm>
#include <deque>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <utility>

namespace fonts {
namespace {

struct FontGroup {
  std::string_view name;
  std::string_view fontconfig_lang;
  std::initializer_list<std::string_view> codes;
  const ImWchar* (*ranges)(ImFontAtlas*);
};

const ImWchar* devanagari_etc(ImFontAtlas*) {
  static const ImWchar r[] = {0x0020, 0x00FF, 0x0900, 0x0DFF, 0x1C50, 0x1C7F, 0};
  return r;
}
const ImWchar* southeast_asian(ImFontAtlas*) {
  static const ImWchar r[] = {0x0020, 0x00FF, 0x0E00, 0x0EFF, 0x1780, 0x17FF, 0};
  return r;
}
const ImWchar* ethiopic(ImFontAtlas*) {
  static const ImWchar r[] = {0x0020, 0x00FF, 0x1200, 0x139F, 0};
  return r;
}
const ImWchar* cherokee(ImFontAtlas*) {
  static const ImWchar r[] = {0x0020, 0x00FF, 0x13A0, 0x13FF, 0};
  return r;
}

const FontGroup kGroups[] = {
    // The toolkit's "common" simplified set lacks everyday UI words ("编辑"): every ideograph.
    {"han-sc", "zh-cn", {"zh-hans"}, [](ImFontAtlas* a) { return a->GetGlyphRangesChineseFull(); }},
    {"han-tc", "zh-tw", {"zh-hant"}, [](ImFontAtlas* a) { return a->GetGlyphRangesChineseFull(); }},
    {"japanese", "ja", {"ja"}, [](ImFontAtlas* a) { return a->GetGlyphRangesJapanese(); }},
    {"hangul", "ko", {"ko"}, [](ImFontAtlas* a) { return a->GetGlyphRangesKorean(); }},
    {"indic", "hi", {"as", "bn", "gu", "hi", "kn", "kok", "ml", "mr", "ne", "or", "pa", "ta", "te"}, devanagari_etc},
    {"southeast-asian", "th", {"km", "lo", "th"}, southeast_asian},
    {"ethiopic", "am", {"am"}, ethiopic},
    {"cherokee", "chr", {"chr"}, cherokee},
};

// What every set draws, whatever the language: the Latin, Greek and Cyrillic letters of most UI
// languages, the small alphabetic scripts of the others, and the punctuation, currency signs,
// arrows and symbols that texts and file names carry. Faces behind the family's own fill in what
// it lacks.
constexpr std::pair<char32_t, char32_t> kBaseRanges[] = {
    {0x0020, 0x036F},  // Latin-1, Latin Extended-A and -B, IPA, modifier letters, combining marks
    {0x0370, 0x052F},  // Greek, Cyrillic and its supplement
    {0x0530, 0x06FF},  // Armenian, Hebrew, Arabic
    {0x10A0, 0x10FF},  // Georgian
    {0x1E00, 0x1EFF},  // Latin Extended Additional (Vietnamese)
    {0x2000, 0x21FF},  // punctuation, super- and subscripts, currency signs, letterlike, arrows
    {0x2212, 0x2212},  // minus
    {0x221E, 0x221E},  // infinity
    {0x2260, 0x2265},  // (in)equalities
    {0x25A0, 0x25FF},  // geometric shapes
    {0x2713, 0x2718},  // check and cross marks
    {0x27E6, 0x27E7},  // the white square brackets round pseudo-translated texts
    {0xFFFD, 0xFFFD},  // the replacement character
};

// Larger groups (the Han and Hangul sets) are drawn whole by their language's face.
constexpr std::size_t kFilledGroupLimit = 4096;

struct Request {
  std::string code;
  bool all = false;
  float ui_size = 0, bold_size = 0;
};

struct AtlasState {
  ImFontAtlas atlas;
  std::optional<std::string> code;  // of the last install, also one that took the shortcut
  bool all = false;
  float ui_size = 0, bold_size = 0;
  std::optional<Request> pending;
  std::vector<std::string> all_languages_texts;
  std::uint64_t generation = 0;
  std::map<Family, ImFont*> families;
};

std::mutex& state_mutex() {
  static std::mutex m;
  return m;
}
AtlasState& state() {
  static AtlasState* s = new AtlasState();  // contexts may outlive static destruction order
  return *s;
}

bool in_ranges(const ImWchar* ranges, char32_t c) {
  for (const ImWchar* r = ranges; r[0]; r += 2) {
    if (c >= r[0] && c <= r[1]) return true;
  }
  return false;
}

// Code points as the toolkit's zero-ended list of inclusive pairs.
std::vector<ImWchar> to_ranges(const std::vector<char32_t>& sorted) {
  std::vector<ImWchar> out;
  for (std::size_t i = 0; i < sorted.size();) {
    std::size_t j = i;
    while (j + 1 < sorted.size() && sorted[j + 1] == sorted[j] + 1) ++j;
    if (sorted[i] > 0 && sorted[j] <= 0xFFFF) {
      out.push_back(static_cast<ImWchar>(sorted[i]));
      out.push_back(static_cast<ImWchar>(sorted[j]));
    }
    i = j + 1;
  }
  out.push_back(0);
  return out;
}

std::vector<char32_t> code_points(const std::vector<std::string>& texts) {
  std::set<char32_t> out;
  for (const std::string& t : texts) {
    const char* p = t.c_str();
    const char* end = p + t.size();
    while (p < end) {
      unsigned int c = 0;
      const int n = ImTextCharFromUtf8(&c, p, end);
      if (n <= 0) break;
      p += n;
      out.insert(c);
    }
  }
  return {out.begin(), out.end()};
}

// One build's font files, each read once and shared by every family that merges it.
class FileBytes {
 public:
  std::vector<char>* get(const std::filesystem::path& file) {
    auto [it, fresh] = files_.try_emplace(file);
    if (fresh) {
      std::ifstream in(file, std::ios::binary);
      it->second.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return it->second.empty() ? nullptr : &it->second;
  }

 private:
  std::map<std::filesystem::path, std::vector<char>> files_;
};

struct Builder {
  ImFontAtlas& atlas;
  FileBytes bytes;
  std::deque<std::vector<ImWchar>> ranges;  // alive until the atlas is built

  bool add(const FaceFile& face, float size, bool merge, const ImWchar* glyphs) {
    std::vector<char>* data = bytes.get(face.file);
    if (!data) return false;
    ImFontConfig config;
    config.MergeMode = merge;
    config.OversampleH = 1;
    config.FontNo = face.index;
    config.FontDataOwnedByAtlas = false;
    return atlas.AddFontFromMemoryTTF(data->data(), static_cast<int>(data->size()), size, &config, glyphs) != nullptr;
  }
  const ImWchar* keep(std::vector<ImWchar> list) { return ranges.emplace_back(std::move(list)).data(); }
};

struct GroupFace {
  FaceFile face;
  const ImWchar* glyphs = nullptr;
};

ImFont* add_family(Builder& b, Family family, float size, const ImWchar* base, const std::vector<char32_t>& base_chars,
                   const std::vector<GroupFace>& groups) {
  const auto file = family_file(family);
  if (!file || !b.add({*file, 0}, size, false, base)) return nullptr;
  ImFont* font = b.atlas.Fonts.back();
  // The language groups first, so that a language's own face draws its characters; then the
  // system's fallback faces for whatever of the common ranges the family lacks.
  for (const GroupFace& g : groups) b.add(g.face, size, true, g.glyphs);
  for (const FallbackFace& f : fallback_faces(*file, base_chars)) {
    b.add(f.face, size, true, b.keep(to_ranges(f.chars)));
  }
  return font;
}

void build(AtlasState& s, const Request& r) {
  ImFontAtlas& atlas = s.atlas;
  atlas.Clear();
  atlas.FontBuilderIO = ImGuiFreeType::GetBuilderForFreeType();
  Builder b{atlas, {}, {}};

  std::vector<char32_t> base_chars;
  for (const auto& [from, to] : kBaseRanges) {
    for (char32_t c = from; c <= to; ++c) base_chars.push_back(c);
  }
  const std::vector<std::string> own = font_groups_for(r.code, false);
  const std::vector<char32_t> names = code_points(s.all_languages_texts);
  // Another language's name in its own script needs the few characters of that name, not the
  // script's whole range (a chooser set would otherwise hold every Han and Hangul glyph).
  if (r.all) base_chars.insert(base_chars.end(), names.begin(), names.end());
  std::sort(base_chars.begin(), base_chars.end());
  base_chars.erase(std::unique(base_chars.begin(), base_chars.end()), base_chars.end());
  const ImWchar* base = b.keep(to_ranges(base_chars));

  std::vector<GroupFace> groups;
  for (const FontGroup& g : kGroups) {
    const bool mine = std::find(own.begin(), own.end(), g.name) != own.end();
    if (!mine && !r.all) continue;
    const auto face = language_face(g.fontconfig_lang);
    if (!face) continue;
    const ImWchar* glyphs = g.ranges(&atlas);
    if (!mine && !names.empty()) {
      std::vector<char32_t> wanted;
      std::copy_if(names.begin(), names.end(), std::back_inserter(wanted),
                   [&](char32_t c) { return c > 0xFF && in_ranges(glyphs, c); });
      if (wanted.empty()) continue;
      glyphs = b.keep(to_ranges(wanted));
    }
    groups.push_back({*face, glyphs});
    // A group spans several scripts (Tamil and Bengali beside Devanagari, Lao and Khmer beside
    // Thai) and one language's face draws only its own: the system's other faces fill in.
    std::vector<char32_t> chars;
    for (const ImWchar* p = glyphs; p[0]; p += 2) {
      for (char32_t c = p[0]; c <= p[1]; ++c) chars.push_back(c);
    }
    if (chars.size() > kFilledGroupLimit) continue;
    for (const FallbackFace& f : fallback_faces(face->file, chars)) groups.push_back({f.face, b.keep(to_ranges(f.chars))});
  }

  s.families.clear();
  // The UI font first: the toolkit's own text uses the atlas's first font.
  s.families[Family::ui] = add_family(b, Family::ui, r.ui_size, base, base_chars, groups);
  s.families[Family::tahoma] = add_family(b, Family::tahoma, r.ui_size, base, base_chars, groups);
  s.families[Family::tahoma_bold] = add_family(b, Family::tahoma_bold, r.bold_size, base, base_chars, groups);
  s.families[Family::arial_bold] = add_family(b, Family::arial_bold, r.bold_size, base, base_chars, groups);
  if (atlas.Fonts.empty()) atlas.AddFontDefault();
  atlas.Build();
  // The glyphs are in the texture now; the files and ranges they came from are not needed again.
  atlas.ClearInputData();
  ++s.generation;
}

}  // namespace

std::vector<std::string> font_groups_for(std::string_view code, bool all) {
  std::vector<std::string> out;
  for (const FontGroup& g : kGroups) {
    bool wanted = all;
    for (std::string_view c : g.codes) wanted = wanted || c == code;
    if (wanted) out.emplace_back(g.name);
  }
  return out;
}

ImFontAtlas* shared_atlas() { return &state().atlas; }

bool install_fonts(std::string_view code, bool all, float ui_size, float bold_size) {
  std::lock_guard lock(state_mutex());
  AtlasState& s = state();
  const bool same = s.code && s.all == all && s.ui_size == ui_size && s.bold_size == bold_size &&
                    font_groups_for(*s.code, all) == font_groups_for(code, all);
  s.code = std::string(code);
  if (same) {
    // A set still waiting for its build is for this language too.
    if (s.pending) s.pending->code = *s.code;
    return false;
  }
  s.all = all;
  s.ui_size = ui_size;
  s.bold_size = bold_size;
  s.pending = Request{*s.code, all, ui_size, bold_size};
  // A context inside its frame has the atlas locked: its draw lists point into the texture.
  if (!s.atlas.Locked) {
    build(s, *s.pending);
    s.pending.reset();
  }
  return true;
}

bool refresh_fonts(std::string_view code, float ui_size, float bold_size) {
  bool all = false;
  {
    std::lock_guard lock(state_mutex());
    all = state().code && state().all;
  }
  return install_fonts(code, all, ui_size, bold_size);
}

void set_all_languages_texts(std::vector<std::string> texts) {
  std::lock_guard lock(state_mutex());
  state().all_languages_texts = std::move(texts);
}

bool apply_pending_fonts() {
  std::lock_guard lock(state_mutex());
  AtlasState& s = state();
  if (!s.pending || s.atlas.Locked) return false;
  build(s, *s.pending);
  s.pending.reset();
  return true;
}

std::uint64_t atlas_generation() {
  std::lock_guard lock(state_mutex());
  return state().generation;
}

ImFont* family_font(Family family) {
  std::lock_guard lock(state_mutex());
  const auto& families = state().families;
  const auto it = families.find(family);
  return it == families.end() ? nullptr : it->second;
}

}  // namespace fonts
