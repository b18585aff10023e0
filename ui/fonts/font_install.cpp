#include "ui/fonts/font_install.h"

#include <imgui.h>
#include <imgui_freetype.h>
#include <imgui_internal.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <future>
#include <memory>
#include <iterator>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <utility>

#include "ui/fonts/internal/atlas_build.h"
#include "ui/window/zoom.h"

namespace fonts {
namespace {

struct FontGroup {
  std::string_view name;
  std::string_view fontconfig_lang;
  std::initializer_list<std::string_view> codes;
  const ImWchar* (*ranges)(ImFontAtlas*);
  bool slow = false;  // thousands of ideographs: its build takes seconds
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
    {"han-sc", "zh-cn", {"zh-hans"}, [](ImFontAtlas* a) { return a->GetGlyphRangesChineseFull(); }, true},
    {"han-tc", "zh-tw", {"zh-hant"}, [](ImFontAtlas* a) { return a->GetGlyphRangesChineseFull(); }, true},
    {"japanese", "ja", {"ja"}, [](ImFontAtlas* a) { return a->GetGlyphRangesJapanese(); }, true},
    {"hangul", "ko", {"ko"}, [](ImFontAtlas* a) { return a->GetGlyphRangesKorean(); }, true},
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
  float ui_size = 0, bold_size = 0;  // points
  float zoom = 1;                    // the sizes in pixels are the points times this
  bool light = false;                // the quick set shown while the whole one is built
};

bool same_set(const Request& a, const Request& b) {
  return a.all == b.all && a.ui_size == b.ui_size && a.bold_size == b.bold_size && a.zoom == b.zoom &&
         a.light == b.light && font_groups_for(a.code, a.all) == font_groups_for(b.code, b.all);
}

// A built set, not yet the one the windows draw from.
struct Built {
  std::unique_ptr<ImFontAtlas> atlas = std::make_unique<ImFontAtlas>();
  std::map<Family, ImFont*> families;
};

struct AtlasState {
  ImFontAtlas atlas;
  std::optional<Request> wanted;  // the last install's set, which the windows should end up with
  std::optional<Request> built;   // the set in the atlas
  std::vector<std::string> all_languages_texts;
  std::uint64_t generation = 0;
  std::map<Family, ImFont*> families;
  // The one set being built on another thread, and what it was asked as.
  std::future<Built> job;
  Request job_request;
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

// What a set is built from, gathered before the atlas is built or read from the cache.
struct Builder {
  std::vector<fonts::internal::AtlasInput> inputs;
  int font_count = 0;                       // the inputs that are fonts of their own
  std::deque<std::vector<ImWchar>> ranges;  // alive until the atlas is built

  // False when the face's file cannot be read.
  bool add(const FaceFile& face, float size, bool merge, const ImWchar* glyphs) {
    std::error_code ec;
    if (std::filesystem::file_size(face.file, ec) == 0 || ec) return false;
    inputs.push_back({face, size, merge, glyphs});
    if (!merge) ++font_count;
    return true;
  }
  const ImWchar* keep(std::vector<ImWchar> list) { return ranges.emplace_back(std::move(list)).data(); }
};

struct GroupFace {
  FaceFile face;
  const ImWchar* glyphs = nullptr;
};

// The family's font's place among the atlas's fonts.
std::optional<int> add_family(Builder& b, Family family, float size, const ImWchar* base,
                              const std::vector<char32_t>& base_chars, const std::vector<GroupFace>& groups) {
  const auto file = family_file(family);
  if (!file || !b.add({*file, 0}, size, false, base)) return std::nullopt;
  const int font = b.font_count - 1;
  // The language groups first, so that a language's own face draws its characters; then the
  // system's fallback faces for whatever of the common ranges the family lacks.
  for (const GroupFace& g : groups) b.add(g.face, size, true, g.glyphs);
  for (const FallbackFace& f : fallback_faces(*file, base_chars)) {
    b.add(f.face, size, true, b.keep(to_ranges(f.chars)));
  }
  return font;
}

// Whether a set's build takes long enough that it must not hold up a window's frame.
// Every language's set is one too: it looks for the faces of every script.
bool heavy(const Request& r) {
  if (r.all) return true;
  const std::vector<std::string> own = font_groups_for(r.code, false);
  return std::any_of(std::begin(kGroups), std::end(kGroups), [&](const FontGroup& g) {
    return g.slow && std::find(own.begin(), own.end(), g.name) != own.end();
  });
}

// Builds a set into an atlas of its own: touches nothing shared, so it may run on another thread.
// `light`: the language's own set without the groups too large to build quickly.
Built build(const Request& asked, const std::vector<std::string>& all_languages_texts, bool light = false) {
  Request r = asked;
  if (light) r.all = false;
  Built out;
  ImFontAtlas& atlas = *out.atlas;
  atlas.FontBuilderIO = ImGuiFreeType::GetBuilderForFreeType();
  Builder b;

  std::vector<char32_t> base_chars;
  for (const auto& [from, to] : kBaseRanges) {
    for (char32_t c = from; c <= to; ++c) base_chars.push_back(c);
  }
  const std::vector<std::string> own = font_groups_for(r.code, false);
  const std::vector<char32_t> names = code_points(all_languages_texts);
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
    const ImWchar* glyphs = g.ranges(&atlas);
    const bool whole = mine || names.empty();
    if (light && whole && g.slow) continue;
    const auto face = language_face(g.fontconfig_lang);
    if (!face) continue;
    if (!whole) {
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

  // The UI font first: the toolkit's own text uses the atlas's first font.
  const float ui = r.ui_size * r.zoom, bold = r.bold_size * r.zoom;
  const std::pair<Family, float> families[] = {
      {Family::ui, ui}, {Family::tahoma, ui}, {Family::tahoma_bold, bold}, {Family::arial_bold, bold}};
  std::map<Family, std::optional<int>> places;
  for (const auto& [family, size] : families) places[family] = add_family(b, family, size, base, base_chars, groups);
  // A start that needs the set an earlier start built reads it from the cache.
  internal::build_atlas(atlas, b.inputs, internal::atlas_cache_folder());
  for (const auto& [family, place] : places) {
    out.families[family] = place && *place < atlas.Fonts.Size ? atlas.Fonts[*place] : nullptr;
  }
  return out;
}

// Puts a built set in the shared atlas's place. The shared atlas keeps its address (every context
// points to it); its contents are exchanged with the built one's, which then takes the old set away.
void install(AtlasState& s, Built built) {
  ImFontAtlas& a = s.atlas;
  ImFontAtlas& b = *built.atlas;
  std::swap(a.Flags, b.Flags);
  std::swap(a.TexID, b.TexID);
  std::swap(a.TexDesiredWidth, b.TexDesiredWidth);
  std::swap(a.TexGlyphPadding, b.TexGlyphPadding);
  std::swap(a.TexReady, b.TexReady);
  std::swap(a.TexPixelsUseColors, b.TexPixelsUseColors);
  std::swap(a.TexPixelsAlpha8, b.TexPixelsAlpha8);
  std::swap(a.TexPixelsRGBA32, b.TexPixelsRGBA32);
  std::swap(a.TexWidth, b.TexWidth);
  std::swap(a.TexHeight, b.TexHeight);
  std::swap(a.TexUvScale, b.TexUvScale);
  std::swap(a.TexUvWhitePixel, b.TexUvWhitePixel);
  a.Fonts.swap(b.Fonts);
  a.CustomRects.swap(b.CustomRects);
  a.ConfigData.swap(b.ConfigData);
  std::swap(a.TexUvLines, b.TexUvLines);
  std::swap(a.FontBuilderIO, b.FontBuilderIO);
  std::swap(a.FontBuilderFlags, b.FontBuilderFlags);
  std::swap(a.PackIdMouseCursors, b.PackIdMouseCursors);
  std::swap(a.PackIdLines, b.PackIdLines);
  for (ImFont* f : a.Fonts) f->ContainerAtlas = &a;
  for (ImFont* f : b.Fonts) f->ContainerAtlas = &b;
  s.families = std::move(built.families);
  ++s.generation;
}

// Moves the atlas towards the set asked for; between frames only (the atlas unlocked). A light set
// is built at once; a heavy one on another thread while the windows go on drawing from the
// current set, or, when there is none yet, from a quick one without the heavy groups. True when
// the atlas changed.
bool advance(AtlasState& s) {
  if (s.atlas.Locked) return false;
  bool changed = false;
  if (s.job.valid() && s.job.wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
    Built done = s.job.get();
    // A set asked for while it was built replaces it: the newer wish is built next.
    if (s.wanted && same_set(s.job_request, *s.wanted)) {
      install(s, std::move(done));
      s.built = s.job_request;
      changed = true;
    }
  }
  if (!s.wanted || (s.built && same_set(*s.built, *s.wanted))) return changed;
  if (s.job.valid() && same_set(s.job_request, *s.wanted)) return changed;
  const Request r = *s.wanted;
  if (!heavy(r)) {
    // A heavy set still being built is thrown away when it ends.
    install(s, build(r, s.all_languages_texts));
    s.built = r;
    return true;
  }
  // One build at a time: the newest wish starts once the one running ends.
  if (s.job.valid()) return changed;
  if (!s.built) {
    install(s, build(r, s.all_languages_texts, true));
    s.built = r;
    s.built->light = true;
    changed = true;
  }
  s.job_request = r;
  // A program that ends during a build waits for it: the build reads the font lookups' caches,
  // which the end of the program takes down.
  static const bool waits_at_exit = [] {
    return std::atexit([] {
      if (state().job.valid()) state().job.wait();
    }) == 0;
  }();
  (void)waits_at_exit;
  s.job = std::async(std::launch::async, [r, texts = s.all_languages_texts] { return build(r, texts); });
  return changed;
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
  const Request r{std::string(code), all, ui_size, bold_size, window::zoom_factor()};
  const bool same = s.wanted && same_set(*s.wanted, r);
  s.wanted = r;
  if (same) return false;
  // A context inside its frame has the atlas locked (its draw lists point into the texture): the
  // set is then built before the next window's frame.
  advance(s);
  return true;
}

bool refresh_fonts(std::string_view code, float ui_size, float bold_size) {
  bool all = false;
  {
    std::lock_guard lock(state_mutex());
    all = state().wanted && state().wanted->all;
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
  // The fonts follow the zoom: the same set at the new sizes.
  if (s.wanted) s.wanted->zoom = window::zoom_factor();
  return advance(s);
}

void wait_for_fonts() {
  std::lock_guard lock(state_mutex());
  AtlasState& s = state();
  while (s.job.valid() && !s.atlas.Locked) {
    s.job.wait();
    advance(s);
  }
}

bool fonts_building() {
  std::lock_guard lock(state_mutex());
  return state().job.valid();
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
