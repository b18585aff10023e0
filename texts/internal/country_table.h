#pragma once
// The country table generated from iso-codes at build time (gen_country_names.py), sorted by code.

#include <span>
#include <string_view>

namespace whereis::detail {

struct CountryRow {
  std::string_view code;
  std::string_view name;
};

extern const std::span<const CountryRow> kCountries;

}  // namespace whereis::detail
