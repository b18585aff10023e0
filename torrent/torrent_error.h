#pragma once
// The torrent library's error: five kinds, each with its English display text. Callers embed the
// text in their own ("torrents could not start: {error}"), so it starts in lower case and ends
// without a full stop.

#include <string>

namespace torrent {

struct TorrentError {
  enum class Kind { NotTorrent, UnsafeName, NoFileList, NotInList, Other };
  Kind kind = Kind::Other;
  std::string path{};     // UnsafeName: the file's path inside the torrent
  std::string reason{};   // UnsafeName: one of the fixed reason texts of the name check
  std::string message{};  // Other: the text shown as it is

  static TorrentError not_torrent() { return {Kind::NotTorrent}; }
  static TorrentError unsafe_name(std::string path, std::string reason) {
    return {Kind::UnsafeName, std::move(path), std::move(reason), {}};
  }
  static TorrentError no_file_list() { return {Kind::NoFileList}; }
  static TorrentError not_in_list() { return {Kind::NotInList}; }
};

[[nodiscard]] TorrentError other_error(std::string message);
[[nodiscard]] std::string error_text(const TorrentError& error);

}  // namespace torrent
