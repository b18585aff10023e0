#pragma once
// Text and paths as the list file holds them. JSON texts must be UTF-8, but a Linux path is any
// bytes: a path that is valid UTF-8 is stored as it is; in one that is not, each byte of an
// undecodable sequence is stored as U+0000 followed by its two lower-case hex digits. No path can
// hold U+0000, so the form is unambiguous and reads back to the same bytes.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace store::detail {

// Undecodable sequences replaced by U+FFFD.
[[nodiscard]] std::string valid_text(std::string_view bytes);
[[nodiscard]] std::string path_to_text(const std::filesystem::path& path);
// Nothing when a U+0000 is not followed by two hex digits of a byte from 0x80 to 0xFF.
[[nodiscard]] std::optional<std::filesystem::path> path_from_text(std::string_view text);

}  // namespace store::detail
