#pragma once
// Full Unicode case mapping (language-neutral) of UTF-8 text; sequences that are not UTF-8 become
// U+FFFD first.

#include <string>
#include <string_view>

namespace tools_text {

[[nodiscard]] std::string to_lower(std::string_view text);
[[nodiscard]] std::string to_upper(std::string_view text);

}  // namespace tools_text
