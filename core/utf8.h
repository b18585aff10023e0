#pragma once
// Writing one character as UTF-8, shared by every module that builds text from code points.

#include <string>
#include <string_view>

namespace utf8 {

// Surrogates and values above U+10FFFF are written as U+FFFD.
void append(std::string& out, char32_t cp);

// Well-formed UTF-8: no overlong forms, surrogates, values above U+10FFFF or cut sequences.
[[nodiscard]] bool valid(std::string_view text);

}  // namespace utf8
