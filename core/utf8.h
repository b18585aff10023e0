#pragma once
// UTF-8 shared by every module: writing one character, checking and repairing text.

#include <cstddef>
#include <string>
#include <string_view>

namespace utf8 {

// Surrogates and values above U+10FFFF are written as U+FFFD.
void append(std::string& out, char32_t cp);

// Length of the well-formed sequence starting at text[at], or 0 when it is malformed or cut short
// (overlong forms, surrogates and values above U+10FFFF are malformed).
[[nodiscard]] std::size_t sequence_length(std::string_view text, std::size_t at);
// Well-formed UTF-8: no overlong forms, surrogates, values above U+10FFFF or cut sequences.
[[nodiscard]] bool valid(std::string_view text);
// Malformed sequences become U+FFFD, one per maximal bad stretch start.
[[nodiscard]] std::string lossy(std::string_view text);
// The longest prefix of valid UTF-8 `text` that holds at most `max_chars` characters and at most
// `max_bytes` bytes, never ending inside a character.
[[nodiscard]] std::string_view prefix(std::string_view text, std::size_t max_chars, std::size_t max_bytes);

}  // namespace utf8
