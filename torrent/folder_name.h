#pragma once
// The folder a torrent with several files gets under the folder the user chose, named after the
// torrent with the characters a file name can't hold replaced.

#include <string>
#include <string_view>

namespace torrent {

// Every reserved character (< > : " / \ | ? *) and control character becomes "_".
[[nodiscard]] std::string replace_reserved_chars(std::string_view text);

// The name's folder component: invisible format characters (direction controls, zero widths)
// removed, reserved characters replaced, white space trimmed, trailing dots removed, cut at a
// character boundary to 255 bytes; the info hash text when nothing is left.
[[nodiscard]] std::string safe_folder_name(std::string_view name, std::string_view info_hash);

}  // namespace torrent
