#include "i18n/locale_names.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

namespace intl {
namespace {

bool letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool digit(char c) { return c >= '0' && c <= '9'; }
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
std::string lowered(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(), lower);
  return out;
}
bool all(std::string_view s, bool (*pred)(char)) { return std::all_of(s.begin(), s.end(), pred); }

std::string_view trim(std::string_view s) {
  constexpr std::string_view kBlanks = " \t\n\r\f\v";
  const std::size_t first = s.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(kBlanks) - first + 1);
}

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
    ++i;
    while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xc0) == 0x80) ++i;
    --count;
  }
  return s.substr(0, i);
}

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
  const std::string base = lowered(trim(name.substr(0, name.find_first_of("@."))));
  return base == "c" || base == "posix";
}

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

LocaleInfo parse_locale_name(std::string_view whole) {
  const std::string_view name = first_chars(whole, 64);
  const std::size_t at = name.find('@');
  const std::optional<std::string_view> modifier =
      at == std::string_view::npos ? std::nullopt : std::optional(name.substr(at + 1));
  std::string_view base = name.substr(0, at);
  base = trim(base.substr(0, base.find('.')));
  if (is_posix_locale_name(base)) return fallback(whole);

  const auto pieces = split_any(base, "-_");
  if (pieces[0].size() < 2 || pieces[0].size() > 3 || !all(pieces[0], letter)) return fallback(whole);
  ParsedLocale locale{lowered(pieces[0]), "", "", ""};

  std::vector<std::pair<std::string, std::string>> keywords;
  std::size_t i = 1;
  std::optional<char> singleton;
  for (; i < pieces.size(); ++i) {
    const std::string_view p = pieces[i];
    if (p.size() == 1) {
      singleton = p[0];
      break;
    }
    if (!locale.region.empty()) continue;
    if (p.size() == 4 && all(p, letter)) {
      if (locale.script.empty()) {
        locale.script = lowered(p);
        locale.script[0] = upper(locale.script[0]);
      }
    } else if (p.size() == 2 && all(p, letter)) {
      locale.region = {upper(p[0]), upper(p[1])};
    } else if (p.size() == 3 && all(p, digit)) {
      locale.region = std::string(p);
    }
  }
  if (singleton && lower(*singleton) == 'u') {
    std::optional<std::string> key;
    for (++i; i < pieces.size(); ++i) {
      const std::string_view p = pieces[i];
      if (p.size() == 1) break;
      if (p.size() == 2) {
        key = lowered(p);
      } else if (key) {
        keywords.emplace_back(*key, lowered(p));
        key.reset();
      }
    }
  }
  if (modifier) {
    for (std::string_view part : split_any(*modifier, ";")) {
      if (const std::size_t eq = part.find('='); eq != std::string_view::npos) {
        keywords.emplace_back(lowered(trim(part.substr(0, eq))), lowered(trim(part.substr(eq + 1))));
      } else if (lowered(part) == "cyrillic") {
        locale.script = "Cyrl";
      } else if (lowered(part) == "latin") {
        locale.script = "Latn";
      }
    }
  }
  for (const auto& [key, value] : keywords) {
    if ((key == "numbers" || key == "nu") && value.size() >= 3 && value.size() <= 8 &&
        all(value, [](char c) { return letter(c) || digit(c); })) {
      locale.numbering = value;
    } else if (key == "rg" && value.size() == 6 && letter(value[0]) && letter(value[1]) && value.ends_with("zzzz")) {
      locale.region = {upper(value[0]), upper(value[1])};
    }
  }
  if (locale.region.empty() && locale.language == "en") locale.region = "US";
  return locale_info_from_parsed(locale);
}

NumberFormat number_format_for_tag(std::string_view tag) { return number_format_for_locale(parse_locale_name(tag)); }

}  // namespace intl
