#pragma once
// The state of the file selection window of a torrent download already in the list: every file of
// the torrent with its size, whether it is chosen and how much of it is there. UI thread.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/torrent/torrent_file_entry.h"
#include "store/list_records.h"

namespace torrents {

class TorrentsState;

// What the window hands back when the choice changed.
struct FileChoice {
  std::vector<std::uint64_t> files;  // chosen file numbers, in entry order
  bool all = false;                    // every entry is chosen
  std::uint64_t size = 0;              // bytes of the chosen entries
  bool operator==(const FileChoice&) const = default;
};

struct TorrentFilesDialog {
  std::vector<TorrentFileEntry> entries;  // no padding files, no files without a path; file order
  std::filesystem::path folder;           // the download's torrent folder
  std::string heading;                    // "{file name}  ({n} files, {size})"
  std::optional<FileChoice> pending;      // filled by the window
  std::uint64_t download_id = 0;
  bool complete = false;
};

// The window's state for `item`, from the running session when it holds the torrent (its chosen
// files and per-file progress), else from the kept .torrent file (the item's chosen files, the
// sizes on disk). None for a download without a torrent part, or when neither source gives a
// file list. Never waits: a session slot that is busy counts as no session. Reads small files.
[[nodiscard]] std::optional<TorrentFilesDialog> files_dialog_state(const store::Item& item, TorrentsState& state);

}  // namespace torrents
