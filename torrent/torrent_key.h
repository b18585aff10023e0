#pragma once
// The text that names a torrent: its info hash in hexadecimal, 40 digits (version 1) or 64
// (version 2), either case. Texts read from files are checked with this before a file name is made
// from them, so a stored "../x" can never name a path.

#include <optional>
#include <string>
#include <string_view>

namespace torrent {

// The key in lower case, or none when `text` is not 40 or 64 hexadecimal digits.
[[nodiscard]] std::optional<std::string> normal_key(std::string_view text);

}  // namespace torrent
