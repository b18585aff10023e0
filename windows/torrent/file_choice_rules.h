#pragma once
// The rules of the torrent files window's check marks: "Select all" ticks or unticks every file
// but always leaves one chosen, a file's own box cannot untick the last chosen file, and the
// choice handed back lists the chosen files. Pure.
#include <cstddef>
#include <vector>

#include "app/torrent/files_dialog_state.h"

namespace torrentfiles {

using torrents::FileChoice;
using torrents::TorrentFileEntry;

// Every entry is chosen (true for no entries).
[[nodiscard]] bool all_chosen(const std::vector<TorrentFileEntry>& entries);
// "Select all" set to `value`: every entry takes it; unticked, the last entry stays chosen.
void select_all(std::vector<TorrentFileEntry>& entries, bool value);
// The entry's box flipped; flipped back when no entry would be chosen.
void toggle_entry(std::vector<TorrentFileEntry>& entries, std::size_t index);
// The chosen file numbers in entry order, whether all are chosen, and their total length.
[[nodiscard]] FileChoice choice_of(const std::vector<TorrentFileEntry>& entries);

}  // namespace torrentfiles
