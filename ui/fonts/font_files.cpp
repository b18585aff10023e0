#include "ui/fonts/font_files.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <string>
#include <utility>

namespace fonts {
namespace {

namespace fs = std::filesystem;

std::mutex& mutex() {
  static std::mutex m;
  return m;
}

FcConfig* config() {
  static FcConfig* c = FcInitLoadConfigAndFonts();
  return c;
}

// The file of the best match for a pattern, when the match really has `family` (or any family
// when empty).
std::optional<fs::path> match(const char* pattern_text, std::string_view want_family, FcCharSet* chars = nullptr) {
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(pattern_text));
  if (!pattern) return std::nullopt;
  if (chars) FcPatternAddCharSet(pattern, FC_CHARSET, chars);
  FcConfigSubstitute(config(), pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* found = FcFontMatch(config(), pattern, &result);
  FcPatternDestroy(pattern);
  if (!found) return std::nullopt;
  std::optional<fs::path> out;
  FcChar8* file = nullptr;
  FcChar8* family = nullptr;
  FcCharSet* have = nullptr;
  const bool family_ok = want_family.empty() ||
                         (FcPatternGetString(found, FC_FAMILY, 0, &family) == FcResultMatch &&
                          std::string_view(reinterpret_cast<const char*>(family)) == want_family);
  const bool chars_ok = !chars || (FcPatternGetCharSet(found, FC_CHARSET, 0, &have) == FcResultMatch &&
                                   FcCharSetIsSubset(chars, have));
  if (family_ok && chars_ok && FcPatternGetString(found, FC_FILE, 0, &file) == FcResultMatch) {
    out = fs::path(reinterpret_cast<const char*>(file));
  }
  FcPatternDestroy(found);
  return out;
}

struct SortedFace {
  FaceFile face;
  FcCharSet* chars = nullptr;  // kept for the process
};

// fontconfig's fallback order for sans-serif, once per process: sorting every installed face is
// the slow part of finding fallbacks.
const std::vector<SortedFace>& sans_serif_order() {
  static const std::vector<SortedFace> order = [] {
    std::vector<SortedFace> out;
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif"));
    if (!pattern) return out;
    FcConfigSubstitute(config(), pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcFontSet* sorted = FcFontSort(config(), pattern, FcTrue, nullptr, &result);
    FcPatternDestroy(pattern);
    if (!sorted) return out;
    for (int i = 0; i < sorted->nfont; ++i) {
      FcChar8* file = nullptr;
      FcCharSet* have = nullptr;
      int index = 0;
      // Colour and bitmap-only faces draw nothing through the toolkit's outline rasteriser.
      FcBool colour = FcFalse, scalable = FcTrue;
      FcPatternGetBool(sorted->fonts[i], FC_COLOR, 0, &colour);
      FcPatternGetBool(sorted->fonts[i], FC_SCALABLE, 0, &scalable);
      if (colour || !scalable || FcPatternGetString(sorted->fonts[i], FC_FILE, 0, &file) != FcResultMatch ||
          FcPatternGetCharSet(sorted->fonts[i], FC_CHARSET, 0, &have) != FcResultMatch) {
        continue;
      }
      if (FcPatternGetInteger(sorted->fonts[i], FC_INDEX, 0, &index) != FcResultMatch) index = 0;
      out.push_back({{fs::path(reinterpret_cast<const char*>(file)), index}, FcCharSetCopy(have)});
    }
    FcFontSetDestroy(sorted);
    return out;
  }();
  return order;
}

// The characters of a font file's first face, read once per file.
FcCharSet* file_chars(const fs::path& file) {
  static std::map<fs::path, FcCharSet*> cache;
  if (auto it = cache.find(file); it != cache.end()) return it->second;
  FcCharSet* chars = nullptr;
  int count = 0;
  if (FcPattern* own = FcFreeTypeQuery(reinterpret_cast<const FcChar8*>(file.c_str()), 0, nullptr, &count)) {
    FcCharSet* have = nullptr;
    if (FcPatternGetCharSet(own, FC_CHARSET, 0, &have) == FcResultMatch) chars = FcCharSetCopy(have);
    FcPatternDestroy(own);
  }
  cache[file] = chars;
  return chars;
}

std::optional<fs::path> existing(const char* path) {
  std::error_code ec;
  if (fs::is_regular_file(path, ec)) return fs::path(path);
  return std::nullopt;
}

}  // namespace

std::optional<fs::path> family_file(Family family) {
  std::lock_guard lock(mutex());
  static std::map<Family, std::optional<fs::path>> cache;
  if (auto it = cache.find(family); it != cache.end()) return it->second;
  std::optional<fs::path> file;
  switch (family) {
    case Family::tahoma:
      file = existing("/usr/share/wine/fonts/tahoma.ttf");
      if (!file) file = match("Tahoma", "Tahoma");
      break;
    case Family::tahoma_bold:
      // Not Wine's tahomabd.ttf: its outlines are the regular face's (only its advances are
      // wider), and its bitmap strikes at 13, 15 and 16 pixels are regular too.
      file = match("Tahoma:bold", "Tahoma");
      break;
    case Family::arial_bold:
      file = match("Liberation Sans:bold", "Liberation Sans");
      break;
    case Family::ui:
      file = match("Noto Sans", "Noto Sans");
      break;
  }
  if (!file) file = match(family == Family::ui || family == Family::tahoma ? "sans-serif" : "sans-serif:bold", "");
  cache[family] = file;
  return file;
}

std::optional<fs::path> fallback_file(char32_t c, bool bold) {
  std::lock_guard lock(mutex());
  static std::map<std::pair<char32_t, bool>, std::optional<fs::path>> cache;
  if (auto it = cache.find({c, bold}); it != cache.end()) return it->second;
  FcCharSet* chars = FcCharSetCreate();
  FcCharSetAddChar(chars, c);
  // The weight asked for with the character: a bold family whose own face lacks the script (Noto
  // Sans Bold has no Arabic, Hebrew or kana) draws it in the script's bold face, whatever the
  // desktop's language, where a plain lookup gave the regular one.
  auto file = match(bold ? "sans-serif:bold" : "sans-serif", "", chars);
  FcCharSetDestroy(chars);
  cache[{c, bold}] = file;
  return file;
}

std::optional<FaceFile> language_face(std::string_view fc_lang) {
  std::lock_guard lock(mutex());
  const std::string lang(fc_lang);
  const auto* lang_text = reinterpret_cast<const FcChar8*>(lang.c_str());
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif"));
  if (!pattern) return std::nullopt;
  FcLangSet* wanted = FcLangSetCreate();
  FcLangSetAdd(wanted, lang_text);
  FcPatternAddLangSet(pattern, FC_LANG, wanted);
  FcLangSetDestroy(wanted);
  FcConfigSubstitute(config(), pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* found = FcFontMatch(config(), pattern, &result);
  FcPatternDestroy(pattern);
  if (!found) return std::nullopt;
  std::optional<FaceFile> out;
  FcChar8* file = nullptr;
  FcLangSet* have = nullptr;
  int index = 0;
  if (FcPatternGetString(found, FC_FILE, 0, &file) == FcResultMatch &&
      FcPatternGetLangSet(found, FC_LANG, 0, &have) == FcResultMatch &&
      FcLangSetHasLang(have, lang_text) != FcLangDifferentLang) {
    if (FcPatternGetInteger(found, FC_INDEX, 0, &index) != FcResultMatch) index = 0;
    out = FaceFile{fs::path(reinterpret_cast<const char*>(file)), index};
  }
  FcPatternDestroy(found);
  return out;
}

std::vector<FallbackFace> fallback_faces(const fs::path& primary, std::span<const char32_t> chars) {
  std::lock_guard lock(mutex());
  std::vector<char32_t> left(chars.begin(), chars.end());
  std::sort(left.begin(), left.end());
  left.erase(std::unique(left.begin(), left.end()), left.end());
  // What the primary file has needs no fallback.
  if (FcCharSet* have = file_chars(primary)) {
    std::erase_if(left, [have](char32_t c) { return FcCharSetHasChar(have, c); });
  }
  std::vector<FallbackFace> out;
  for (const SortedFace& f : sans_serif_order()) {
    if (left.empty()) break;
    FallbackFace face{f.face, {}};
    std::erase_if(left, [&](char32_t c) {
      if (!FcCharSetHasChar(f.chars, c)) return false;
      face.chars.push_back(c);
      return true;
    });
    if (!face.chars.empty()) out.push_back(std::move(face));
  }
  return out;
}

}  // namespace fonts
