#pragma once
// What the user hands over as a torrent: a magnet link or the bytes of a .torrent file.

#include "core/io_error.h"

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace torrent {

struct TorrentSource {
  enum class Kind { Magnet, TorrentBytes };
  Kind kind = Kind::Magnet;
  std::string data{};  // the trimmed magnet link, or the file's bytes
};

// The largest .torrent file read.
inline constexpr std::size_t kMaxTorrentFileBytes = 10 * 1024 * 1024;

// A magnet link when the text, trimmed of white space, begins with "magnet:?" in any letter case;
// its scheme, key names and "urn:btih:" are given back in lower case (a base32 info hash in capitals),
// so that a link written in capitals reads as one in lower case.
[[nodiscard]] std::optional<TorrentSource> magnet_from_text(std::string_view text);

// The bytes of a .torrent file of at most 10 MiB; a longer file fails with "larger than a .torrent
// file can be", other failures carry the system's message.
[[nodiscard]] std::expected<std::string, IoError> read_torrent_file(const std::filesystem::path& path);

}  // namespace torrent
