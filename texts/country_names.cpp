#include "texts/country_names.h"

#include <algorithm>

#include "texts/internal/country_table.h"
#include "texts/ui_language.h"

namespace whereis {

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
  return std::string(i18n::tr(*english));
}

}  // namespace whereis
