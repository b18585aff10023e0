#pragma once
// Country names for the two-letter codes of IP geolocation, in the current UI language.

#include <optional>
#include <string>
#include <string_view>

namespace whereis {

// The 249 ISO 3166-1 codes and XK (Kosovo), upper case exactly; nullopt for anything else.
[[nodiscard]] std::optional<std::string> country_name(std::string_view code);
// The English name (the catalogue key) of a code, or nullopt.
[[nodiscard]] std::optional<std::string_view> english_country_name(std::string_view code);

}  // namespace whereis
