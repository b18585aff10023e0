/*
 * Brings finished torrents in the session in line with the sharing switch and limits. The switch
 * is compared with the value last seen, and a change selects the finished torrents of the list and
 * hands them on to be resumed or forgotten. What the session work needs from the list is copied
 * before it is posted, since it runs later and apart from the list.
 */
#include "app/torrent/torrent_sharing.h"

#include "app/torrent/torrent_intake.h"
#include "app/torrent/torrent_upkeep.h"
#include "app/torrent/torrents_state.h"
#include "torrent/torrent_source.h"

#include <algorithm>
#include <map>

namespace torrents {

void apply_sharing(app::App& app, const std::set<std::string>& keep, std::vector<std::string> hashes, bool resume) {
  if (hashes.empty()) return;
  ensure_torrents(app);
  auto state = app.torrents;
  // Forgetting needs a session that already runs; without this return the posted work would start
  // one just to forget torrents in it.
  if (!resume && !state->running()) return;
  // A torrent that finished while sharing was off has left the session: it is added back from
  // the .torrent kept for it, into its own folder with its chosen files, which the session checks.
  std::map<std::string, torrent::AddOptions> placed;
  if (resume) {
    for (const app::ListEntry& entry : app.items) {
      const auto& spec = entry.item.torrent;
      if (spec && std::ranges::find(hashes, spec->hash) != hashes.end()) {
        // Rows that carry the same torrent share one entry, and the last row's folder and files
        // stand.
        placed[spec->hash] = {.folder = spec->folder, .files = spec->files};
      }
    }
  }
  state->post([state, keep, hashes = std::move(hashes), placed = std::move(placed), resume] {
    auto session = state->start_session(keep);
    // A failed start is dropped silently here, and the torrents stay as they were.
    if (!session) return;
    for (const auto& hash : hashes) {
      if (!resume) {
        (void)(*session)->forget(hash, false);
      } else if ((*session)->has_torrent(hash)) {
        (void)(*session)->resume(hash);
      } else if (const auto options = placed.find(hash); options != placed.end()) {
        const auto folder = torrents_folder();
        const auto kept = folder ? kept_torrent_path(*folder, hash) : std::nullopt;
        // A torrent without its kept file is skipped, and the rest are still handled.
        if (!kept) continue;
        if (auto bytes = torrent::read_torrent_file(*kept)) (void)(*session)->add(*bytes, options->second);
      }
    }
  });
}

void follow_keep_sharing(app::App& app) {
  auto& upkeep = *app.torrent_upkeep;
  const bool on = app.settings.torrent_keep_sharing;
  const bool first = !upkeep.keep_sharing_seen.has_value();
  if (!first && *upkeep.keep_sharing_seen == on) return;
  // Stored before any work, so one change of the switch is acted on once, however often this is
  // called.
  upkeep.keep_sharing_seen = on;
  // At the first look a switch that is off needs no action, while one that is on resumes the
  // finished torrents.
  if (first && !on) return;
  const auto policy = seeding_policy(app);
  std::vector<std::string> finished;
  for (const auto& entry : app.items) {
    const auto& item = entry.item;
    if (!item.torrent || item.status != store::DownloadStatus::complete || entry.job) continue;
    // The limits filter only what is resumed; when the switch goes off, torrents past their limits
    // are forgotten as well.
    if (on && !policy.active.contains(item.torrent->hash)) continue;  // past its sharing limits
    finished.push_back(item.torrent->hash);
  }
  apply_sharing(app, policy.active, std::move(finished), on);
}

}  // namespace torrents
