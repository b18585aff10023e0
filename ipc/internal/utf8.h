#pragma once
// UTF-8 checks shared by the channel, the data-folder readers and the safe save.

#include <cstddef>
#include <string>
#include <string_view>

namespace ipc::internal {

// Length of the well-formed sequence starting at text[at], or 0 when it is malformed or cut short
// (overlong forms, surrogates and values above U+10FFFF are malformed).
std::size_t utf8_sequence_length(std::string_view text, std::size_t at);
bool is_valid_utf8(std::string_view text);
// Malformed sequences become U+FFFD, one per maximal bad stretch start.
std::string lossy_utf8(std::string_view text);
// The longest prefix of valid UTF-8 `text` that holds at most `max_chars` characters and at most
// `max_bytes` bytes, never ending inside a character.
std::string_view utf8_prefix(std::string_view text, std::size_t max_chars, std::size_t max_bytes);

}  // namespace ipc::internal
