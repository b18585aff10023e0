/*
 * Parses a system or UI locale name into language, script, region and numbering system, and writes
 * these back as one BCP 47 tag for the number formatter. parse_locale_name separates the modifier
 * and the codeset, reads the subtags up to the first single-character one, then gathers keywords
 * from a "u" extension and from the modifier. The keywords are applied last, so they can replace
 * what the subtags said. Names without a usable language take the fallback path.
 */
#include "i18n/locale_names.h"

#include "core/ascii.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

namespace intl {
namespace {

// Tests ASCII ranges directly, so the result does not depend on the process's C locale.
bool letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool digit(char c) { return c >= '0' && c <= '9'; }
// True for an empty text, so callers check the length as well.
bool all(std::string_view s, bool (*pred)(char)) { return std::all_of(s.begin(), s.end(), pred); }

// Keeps empty parts and returns at least one part, which is why pieces[0] can be read without a
// check.
std::vector<std::string_view> split_any(std::string_view s, std::string_view separators) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t at = s.find_first_of(separators, start);
    if (at == std::string_view::npos) {
      parts.push_back(s.substr(start));
      return parts;
    }
    parts.push_back(s.substr(start, at - start));
    start = at + 1;
  }
}

// The first `count` code points of a UTF-8 text.
std::string_view first_chars(std::string_view s, std::size_t count) {
  std::size_t i = 0;
  while (i < s.size() && count > 0) {
    // One byte is consumed unconditionally, then the continuation bytes that follow it, so the
    // loop advances on malformed UTF-8 too.
    ++i;
    while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xc0) == 0x80) ++i;
    --count;
  }
  return s.substr(0, i);
}

// Starts from the defaults of ParsedLocale, which are en-US. For C and POSIX names it also fixes
// both separators, which number_format_for_locale then compares with the locale's own.
LocaleInfo fallback(std::string_view whole) {
  LocaleInfo info = locale_info_from_parsed(ParsedLocale{});
  if (is_posix_locale_name(whole)) {
    info.decimal_setting = ".";
    info.group_setting = "";
  }
  return info;
}

}  // namespace

bool is_posix_locale_name(std::string_view name) {
  const std::string base = ascii::lower(ascii::trim(name.substr(0, name.find_first_of("@."))));
  return base == "c" || base == "posix";
}

// The dash is added only after existing text, so an empty language leaves no leading dash.
// Language "ar", region "EG" and numbering "latn" give "ar-EG-u-nu-latn".
std::string locale_tag(const ParsedLocale& locale) {
  std::string tag = locale.language;
  for (const std::string* part : {&locale.script, &locale.region}) {
    if (part->empty()) continue;
    if (!tag.empty()) tag += '-';
    tag += *part;
  }
  if (!locale.numbering.empty()) tag += "-u-nu-" + locale.numbering;
  return tag;
}

LocaleInfo locale_info_from_parsed(const ParsedLocale& locale) { return LocaleInfo{locale_tag(locale), {}, {}}; }

// "sr_RS.UTF-8@latin" is read as base "sr_RS" and modifier "latin", and ends as "sr-Latn-RS".
LocaleInfo parse_locale_name(std::string_view whole) {
  // Bounds the parsing work for overlong names. The result is a view, so whole must outlive the
  // parsing.
  const std::string_view name = first_chars(whole, 64);
  const std::size_t at = name.find('@');
  const std::optional<std::string_view> modifier =
      at == std::string_view::npos ? std::nullopt : std::optional(name.substr(at + 1));
  // The modifier is cut off before the codeset, so a dot inside the modifier does not shorten the
  // base.
  std::string_view base = name.substr(0, at);
  base = ascii::trim(base.substr(0, base.find('.')));
  if (is_posix_locale_name(base)) return fallback(whole);

  const auto pieces = split_any(base, "-_");
  if (pieces[0].size() < 2 || pieces[0].size() > 3 || !all(pieces[0], letter)) return fallback(whole);
  ParsedLocale locale{ascii::lower(pieces[0]), "", "", ""};

  std::vector<std::pair<std::string, std::string>> keywords;
  std::size_t i = 1;
  std::optional<char> singleton;
  // The index is declared outside the loop because the extension loop below resumes from the piece
  // where this one stopped.
  for (; i < pieces.size(); ++i) {
    const std::string_view p = pieces[i];
    if (p.size() == 1) {
      singleton = p[0];
      break;
    }
    // Once a region is found, later subtags are ignored, but the loop goes on so that a following
    // extension is still noticed.
    if (!locale.region.empty()) continue;
    if (p.size() == 4 && all(p, letter)) {
      if (locale.script.empty()) {
        locale.script = ascii::lower(p);
        locale.script[0] = ascii::upper(locale.script[0]);
      }
    } else if (p.size() == 2 && all(p, letter)) {
      locale.region = {ascii::upper(p[0]), ascii::upper(p[1])};
    } else if (p.size() == 3 && all(p, digit)) {
      locale.region = std::string(p);
    }
  }
  if (singleton && ascii::lower(*singleton) == 'u') {
    std::optional<std::string> key;
    for (++i; i < pieces.size(); ++i) {
      const std::string_view p = pieces[i];
      if (p.size() == 1) break;
      if (p.size() == 2) {
        key = ascii::lower(p);
      } else if (key) {
        keywords.emplace_back(*key, ascii::lower(p));
        // Only the first value after a key is kept; further pieces are skipped until the next
        // 2-character key.
        key.reset();
      }
    }
  }
  // Accepts both the POSIX form "@latin" and keyword lists such as "@numbers=arab;rg=uszzzz". A
  // script named here replaces the one from the subtags.
  if (modifier) {
    for (std::string_view part : split_any(*modifier, ";")) {
      if (const std::size_t eq = part.find('='); eq != std::string_view::npos) {
        keywords.emplace_back(ascii::lower(ascii::trim(part.substr(0, eq))), ascii::lower(ascii::trim(part.substr(eq + 1))));
      } else if (ascii::lower(part) == "cyrillic") {
        locale.script = "Cyrl";
      } else if (ascii::lower(part) == "latin") {
        locale.script = "Latn";
      }
    }
  }
  // Later entries win, and modifier keywords were added after those of the extension:
  // "ar-u-nu-arab@numbers=latn" ends with "latn". The value checks keep other text out of the tag.
  // With rg set to "uszzzz", "en-GB" becomes "en-US".
  for (const auto& [key, value] : keywords) {
    if ((key == "numbers" || key == "nu") && value.size() >= 3 && value.size() <= 8 &&
        all(value, [](char c) { return letter(c) || digit(c); })) {
      locale.numbering = value;
    } else if (key == "rg" && value.size() == 6 && letter(value[0]) && letter(value[1]) && value.ends_with("zzzz")) {
      locale.region = {ascii::upper(value[0]), ascii::upper(value[1])};
    }
  }
  // Has to follow the keywords, so that a region set by rg is not mistaken for a missing one.
  if (locale.region.empty() && locale.language == "en") locale.region = "US";
  return locale_info_from_parsed(locale);
}

NumberFormat number_format_for_tag(std::string_view tag) { return number_format_for_locale(parse_locale_name(tag)); }

}  // namespace intl
