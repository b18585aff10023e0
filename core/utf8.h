#pragma once
// Writing one character as UTF-8, shared by every module that builds text from code points.

#include <string>

namespace utf8 {

// Surrogates and values above U+10FFFF are written as U+FFFD.
void append(std::string& out, char32_t cp);

}  // namespace utf8
