#pragma once
// Locale names of the system (POSIX: language_TERRITORY.codeset@modifier) and of UI languages
// (BCP 47) turned into the `LocaleInfo` that number formats are built from. Never fails: an
// unusable name gives en-US. Pure functions; any thread.

#include <string>
#include <string_view>

#include "i18n/number_format.h"

namespace intl {

struct ParsedLocale {
  std::string language = "en";  // 2 or 3 lower-case letters
  std::string script;            // "Latn", may be empty
  std::string region = "US";     // "DE" or "419", may be empty
  std::string numbering;         // "arab", may be empty
  bool operator==(const ParsedLocale&) const = default;
};

[[nodiscard]] LocaleInfo parse_locale_name(std::string_view name);
// Whether the name (up to its first "@" or ".", trimmed) is C or POSIX, in any case.
[[nodiscard]] bool is_posix_locale_name(std::string_view name);
// language-Script-REGION, then "-u-nu-" and the numbering system when there is one.
[[nodiscard]] std::string locale_tag(const ParsedLocale& locale);
[[nodiscard]] LocaleInfo locale_info_from_parsed(const ParsedLocale& locale);
// number_format_for_locale(parse_locale_name(tag)).
[[nodiscard]] NumberFormat number_format_for_tag(std::string_view tag);

}  // namespace intl
