#pragma once
// Unicode white space (the White_Space property) in UTF-8 text: trimming and splitting of the
// program's white-space separated lists. Bytes that are not valid UTF-8 are never white space.

#include <cstddef>
#include <string_view>
#include <vector>

namespace white_space {

// Byte length of the white-space character at text[at], or 0.
[[nodiscard]] std::size_t length_at(std::string_view text, std::size_t at);
// Entries of a white-space separated list (any run of white space; no empty entries).
[[nodiscard]] std::vector<std::string_view> split(std::string_view text);
[[nodiscard]] std::string_view trim(std::string_view text);
[[nodiscard]] std::string_view trim_end(std::string_view text);
// True for the empty text and text of white space only.
[[nodiscard]] inline bool is_blank(std::string_view text) { return trim(text).empty(); }

}  // namespace white_space
