#pragma once
// A language's name in the current UI language, as CLDR writes it.

#include <optional>
#include <string>
#include <string_view>

namespace i18n {

// The name of the language of `tag` ("ja", "pt-br", "zh-hans") in the current UI language,
// capitalised as a list of choices is ("Japanisch", "Японский"); nullopt where ICU has no name
// for it (it then names the tag itself).
[[nodiscard]] std::optional<std::string> language_name_in_ui(std::string_view tag);

}  // namespace i18n
