/*
 * Changes and reads the check marks of a torrent's file list in place, putting a mark back where a
 * change would leave a non-empty list with none.
 */
#include "windows/torrent/file_choice_rules.h"

#include <algorithm>

namespace torrentfiles {

bool all_chosen(const std::vector<TorrentFileEntry>& entries) {
  return std::ranges::all_of(entries, &TorrentFileEntry::chosen);
}

void select_all(std::vector<TorrentFileEntry>& entries, bool value) {
  for (TorrentFileEntry& e : entries) e.chosen = value;
  if (!value && !entries.empty()) entries.back().chosen = true;
}

void toggle_entry(std::vector<TorrentFileEntry>& entries, std::size_t index) {
  if (index >= entries.size()) return;
  entries[index].chosen = !entries[index].chosen;
  // No mark left means this flip removed the last one, so ticking the same entry restores the
  // earlier state.
  if (std::ranges::none_of(entries, &TorrentFileEntry::chosen)) entries[index].chosen = true;
}

FileChoice choice_of(const std::vector<TorrentFileEntry>& entries) {
  FileChoice choice{.files = {}, .all = all_chosen(entries), .size = 0};
  for (const TorrentFileEntry& e : entries) {
    if (!e.chosen) continue;
    choice.files.push_back(e.number);
    choice.size += e.length;
  }
  return choice;
}

}  // namespace torrentfiles
