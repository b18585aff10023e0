/*
 * Turns an error into display text: three kinds have fixed wording, UnsafeName fills in its path
 * and reason, and Other brings its own message.
 */
#include "torrent/torrent_error.h"

#include <fmt/format.h>

namespace torrent {

TorrentError other_error(std::string message) {
  message.shrink_to_fit();
  return {TorrentError::Kind::Other, {}, {}, std::move(message)};
}

std::string error_text(const TorrentError& error) {
  switch (error.kind) {
    case TorrentError::Kind::NotTorrent:
      return "this is not a magnet link or a .torrent file";
    case TorrentError::Kind::UnsafeName:
      return fmt::format("this torrent has a file name that isn't safe to write here: {} ({})", error.path,
                         error.reason);
    case TorrentError::Kind::NoFileList:
      return "no peer sent the torrent's file list in time";
    case TorrentError::Kind::NotInList:
      return "this torrent is not in the list";
    case TorrentError::Kind::Other:
      // Leaves the switch for the return below, which also catches a value outside the
      // enumerators, so every path returns a string.
      break;
  }
  return error.message;
}

}  // namespace torrent
