#pragma once
// Full Unicode lower-casing (ICU, root locale) of UTF-8 text; invalid bytes become U+FFFD.

#include <string>
#include <string_view>

namespace settings::detail {

[[nodiscard]] std::string lower_text(std::string_view utf8);

}  // namespace settings::detail
