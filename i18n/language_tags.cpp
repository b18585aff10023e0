/*
 * Turns a locale name into its language, script and region, and from those into the writing
 * systems a reader of that language needs. The tables are constant, and lookups compare lower-case
 * text, which split_locale_tag supplies by lowering the whole name first. writing_scripts_of_tag
 * ties the rest together: it splits the tag, then tries the explicit script, the script implied by
 * the region, and the language's own row, before settling on Latin. Script tags are resolved to
 * codes through one function, whether they were written in the tag or implied by a region.
 */
#include "i18n/language_tags.h"

#include <algorithm>
#include <array>

#include "core/ascii.h"

namespace intl {
namespace {

using WS = WritingScript;

// The empty check matters because std::all_of is true for an empty range, so an empty subtag would
// otherwise pass as letters or digits.
bool all_of(std::string_view s, bool (*pred)(char)) { return !s.empty() && std::all_of(s.begin(), s.end(), pred); }

// A language may have several rows, one for each script its regions imply: "ku" gives "arab" for
// "iq" and "cyrl" for "am". Rows are searched in order and the first match wins, so a region
// belongs in one row per language.
struct RegionScript {
  std::string_view language;
  std::string_view regions;  // space-separated
  std::string_view script;
};
constexpr RegionScript kRegionScripts[] = {
    {"az", "iq ir", "arab"},
    {"az", "ru", "cyrl"},
    {"ha", "cm sd", "arab"},
    {"kk", "af cn ir mn", "arab"},
    {"ku", "iq ir lb", "arab"},
    {"ku", "am az ge tm", "cyrl"},
    {"ky", "cn", "arab"},
    {"ky", "tr", "latn"},
    {"ms", "cc", "arab"},
    {"pa", "pk", "arab"},
    {"tg", "pk", "arab"},
    {"sd", "in", "deva"},
    {"sr", "me ro tr", "latn"},
    {"ug", "kz mn", "cyrl"},
    {"uz", "af", "arab"},
    {"uz", "cn", "cyrl"},
    {"zh", "au bn gb gf hk id mo pa pf ph sr th tw us vn", "hant"},
    {"yue", "cn", "hans"},
};

// "hans", "hant" and "hani" share one code, so the simplified or traditional distinction ends
// here. Tags that stand for several scripts do not fit a row and are handled in script_codes.
struct ScriptRow {
  std::string_view tag;
  WS code;
};
constexpr ScriptRow kScripts[] = {
    {"arab", WS::arabic},     {"armn", WS::armenian},  {"beng", WS::bengali},   {"cyrl", WS::cyrillic},
    {"deva", WS::devanagari}, {"ethi", WS::ethiopic},  {"geor", WS::georgian},  {"grek", WS::greek},
    {"gujr", WS::gujarati},   {"guru", WS::gurmukhi},  {"hang", WS::hangul},    {"hans", WS::han},
    {"hant", WS::han},        {"hani", WS::han},       {"hebr", WS::hebrew},    {"khmr", WS::khmer},
    {"knda", WS::kannada},    {"laoo", WS::lao},       {"latn", WS::latin},     {"mlym", WS::malayalam},
    {"mong", WS::mongolian},  {"mymr", WS::myanmar},   {"orya", WS::oriya},     {"sinh", WS::sinhala},
    {"syrc", WS::syriac},     {"taml", WS::tamil},     {"telu", WS::telugu},    {"thaa", WS::thaana},
    {"thai", WS::thai},       {"tibt", WS::tibetan},
};

struct LanguageRow {
  std::string_view languages;  // space-separated
  std::vector<WS> codes;
};
// The rows hold vectors, so they are built on the first call and kept for the rest of the run; C++
// makes that initialisation thread-safe. A language without a row, such as "uz", ends up as Latin
// in writing_scripts_of_tag.
const std::vector<LanguageRow>& language_scripts() {
  static const std::vector<LanguageRow> rows = {
      {"ja", {WS::han, WS::hiragana, WS::katakana}},
      {"ko", {WS::hangul, WS::han}},
      {"zh yue wuu", {WS::han}},
      {"be bg ba ce cv kk ky mk mn ru sr tg tt uk sah", {WS::cyrillic}},
      {"el", {WS::greek}},
      {"ar fa ks ps sd ug ur ckb", {WS::arabic}},
      {"he yi", {WS::hebrew}},
      {"dv", {WS::thaana}},
      {"ka", {WS::georgian}},
      {"hy", {WS::armenian}},
      {"hi mr ne sa kok mai bho", {WS::devanagari}},
      {"bn as mni", {WS::bengali}},
      {"pa", {WS::gurmukhi}},
      {"gu", {WS::gujarati}},
      {"or", {WS::oriya}},
      {"ta", {WS::tamil}},
      {"te", {WS::telugu}},
      {"kn", {WS::kannada}},
      {"ml", {WS::malayalam}},
      {"si", {WS::sinhala}},
      {"th", {WS::thai}},
      {"lo", {WS::lao}},
      {"km", {WS::khmer}},
      {"my", {WS::myanmar}},
      {"am ti", {WS::ethiopic}},
      {"bo dz", {WS::tibetan}},
      {"syr", {WS::syriac}},
  };
  return rows;
}

// Compares whole words, so "sr" is not found inside "syr". For the last word find returns npos,
// which is clamped to the list size; start then passes the end and the loop stops.
bool listed(std::string_view list, std::string_view word) {
  std::size_t start = 0;
  while (start < list.size()) {
    const std::size_t end = std::min(list.find(' ', start), list.size());
    if (list.substr(start, end - start) == word) return true;
    start = end + 1;
  }
  return false;
}

}  // namespace

// For "sr_RS.UTF-8@latin" the base becomes "sr-rs", which gives language "sr" and region "rs", and
// the modifier gives script "latn".
TagParts split_locale_tag(std::string_view name) {
  const std::string lower = ascii::lower(name);
  std::string base = lower.substr(0, lower.find_first_of("@."));
  std::replace(base.begin(), base.end(), '_', '-');
  // The pieces are views into base, so base must stay unchanged until the parts have been copied
  // out.
  std::vector<std::string_view> pieces;
  std::string_view rest = base;
  while (!rest.empty()) {
    const std::size_t dash = std::min(rest.find('-'), rest.size());
    // Empty pieces are dropped, so "zh--tw" splits like "zh-tw".
    if (dash > 0) pieces.push_back(rest.substr(0, dash));
    // The clamp is for the last piece: there dash equals rest.size(), and removing one character
    // more would be undefined behaviour.
    rest.remove_prefix(std::min(dash + 1, rest.size()));
  }
  TagParts parts;
  if (!pieces.empty()) parts.language = std::string(pieces.front());
  // Read before the subtags, so that the modifier wins: the loop below takes a script only while
  // none is set, and "uz-Latn@cyrillic" gives "cyrl".
  if (const std::size_t at = lower.find('@'); at != std::string::npos) {
    const std::string_view modifier = std::string_view(lower).substr(at + 1);
    if (modifier == "latin") parts.script = "latn";
    if (modifier == "cyrillic") parts.script = "cyrl";
  }
  // The first piece is the language whatever its form. The loop ends at the region, so a 4-letter
  // subtag after it is not taken for a script; subtags of other shapes, such as "1996", are passed
  // over.
  for (std::size_t i = 1; i < pieces.size(); ++i) {
    const std::string_view p = pieces[i];
    if ((p.size() == 2 && all_of(p, ascii::is_letter)) || (p.size() == 3 && all_of(p, ascii::is_digit))) {
      parts.region = std::string(p);
      break;
    }
    if (p.size() == 4 && all_of(p, ascii::is_letter) && !parts.script) parts.script = std::string(p);
  }
  return parts;
}

// A nullopt also covers the ordinary case where the region uses the language's usual script, as
// for "sr" with "rs". The returned view points into the constant table and stays valid.
std::optional<std::string_view> default_script_for_region(std::string_view language, std::string_view region) {
  if (region.size() != 2 || !all_of(region, ascii::is_letter)) return std::nullopt;
  for (const RegionScript& row : kRegionScripts) {
    if (row.language == language && listed(row.regions, region)) return row.script;
  }
  return std::nullopt;
}

std::optional<std::vector<WritingScript>> script_codes(std::string_view script) {
  if (script == "jpan") return std::vector{WS::han, WS::hiragana, WS::katakana};
  if (script == "kore") return std::vector{WS::hangul, WS::han};
  for (const ScriptRow& row : kScripts) {
    if (row.tag == script) return std::vector{row.code};
  }
  return std::nullopt;
}

// An unknown script does not end the search but falls through to the region and the language.
// "pa-PK" gives Arabic through its region, while plain "pa" gives Gurmukhi from the language row.
std::vector<WritingScript> writing_scripts_of_tag(std::string_view tag) {
  const TagParts parts = split_locale_tag(tag);
  if (parts.script) {
    if (auto codes = script_codes(*parts.script)) return *codes;
  }
  if (parts.region) {
    if (auto script = default_script_for_region(parts.language, *parts.region)) {
      if (auto codes = script_codes(*script)) return *codes;
    }
  }
  for (const LanguageRow& row : language_scripts()) {
    if (!parts.language.empty() && listed(row.languages, parts.language)) return row.codes;
  }
  return {WS::latin};
}

bool is_right_to_left(WritingScript script) {
  return script == WS::arabic || script == WS::hebrew || script == WS::syriac || script == WS::thaana;
}

}  // namespace intl
