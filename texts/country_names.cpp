#include "texts/country_names.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>

#include "texts/internal/country_table.h"
#include "texts/ui_language.h"

namespace whereis {
namespace {

// The name CLDR gives the country `code` in the UI language `tag`; nullopt where ICU has none
// (it then gives the code back).
std::optional<std::string> cldr_country_name(std::string_view tag, std::string_view code) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Locale ui = icu::Locale::forLanguageTag(std::string(tag), status);
  if (U_FAILURE(status)) return std::nullopt;
  const icu::Locale region("", std::string(code).c_str());
  icu::UnicodeString name;
  region.getDisplayCountry(ui, name);
  std::string out;
  name.toUTF8String(out);
  if (out.empty() || out == code) return std::nullopt;
  return out;
}

}  // namespace

std::optional<std::string_view> english_country_name(std::string_view code) {
  if (code.size() != 2) return std::nullopt;
  const auto rows = detail::kCountries;
  const auto it = std::lower_bound(rows.begin(), rows.end(), code,
                                   [](const detail::CountryRow& row, std::string_view c) { return row.code < c; });
  if (it == rows.end() || it->code != code) return std::nullopt;
  return it->name;
}

std::optional<std::string> country_name(std::string_view code) {
  const auto english = english_country_name(code);
  if (!english) return std::nullopt;
  // A catalogue's own word first; a language whose catalogue has none gets the country's name as
  // CLDR writes it in that language, so a country is never named in English in another language.
  const std::string_view shown = i18n::tr(*english);
  if (shown != *english || i18n::english_style()) return std::string(shown);
  const std::string_view tag = i18n::catalogue().language_code(i18n::current_language());
  return cldr_country_name(tag, code).value_or(std::string(shown));
}

}  // namespace whereis
