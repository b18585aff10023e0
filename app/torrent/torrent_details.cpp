/*
 * Gathers one torrent's data from several session calls into a single value, with the status first
 * because its absence means there is nothing to show. A second function marks downloaded files on
 * disk as coming from the Internet.
 */
#include "app/torrent/torrent_details.h"

#include "app/jobs/origin_mark.h"

#include <algorithm>

namespace torrents {

std::optional<TorrentDetails> torrent_details(torrent::TorrentSession& session, const std::string& hash) {
  auto status = session.status(hash);
  if (!status) return std::nullopt;
  TorrentDetails out;
  out.status = std::move(*status);
  // Refers to the status already moved into the result, so it must not be taken from the emptied
  // local.
  const auto& progress = out.status.file_progress;
  if (auto contents = session.contents(hash)) {
    out.piece_length = contents->piece_length;
    for (std::uint64_t number = 0; number < contents->files.size(); ++number) {
      const auto& file = contents->files[number];
      // Skipped files still use up their number: for a file, padding and a file, the entries are
      // numbered 0 and 2, which is how the choice and the progress list are indexed.
      if (file.padding || file.path.empty()) continue;
      const bool chosen = !contents->chosen || std::ranges::find(*contents->chosen, number) != contents->chosen->end();
      out.files.push_back({.path = file.path,
                           .length = file.length,
                           .number = number,
                           .chosen = chosen,
                           .done = number < progress.size() ? progress[number] : 0});
    }
  }
  out.peers = session.peer_list(hash);
  out.trackers = session.tracker_list(hash);
  out.pieces = session.piece_map(hash);
  return out;
}

void mark_files_from_internet(const std::filesystem::path& folder, const std::vector<torrent::TorrentFile>& files) {
  for (const auto& file : files) {
    if (file.padding) continue;
    const auto path = folder / std::filesystem::path(file.path);
    std::error_code ec;
    // Leaves out files that were never downloaded as well as folders; the error code form keeps a
    // failed check from throwing.
    if (!std::filesystem::is_regular_file(path, ec)) continue;
    (void)app::write_origin_mark(path, "about:internet", std::nullopt);
  }
}

}  // namespace torrents
