#pragma once
// Tool output as text: bytes that are not UTF-8 become U+FFFD, one per maximal bad sequence.

#include <string>
#include <string_view>

namespace tools_text {

[[nodiscard]] std::string lossy_utf8(std::string_view bytes);
[[nodiscard]] bool is_utf8(std::string_view bytes);

}  // namespace tools_text
