#include "app/torrent/torrent_sharing.h"

#include "app/torrent/torrent_intake.h"
#include "app/torrent/torrent_upkeep.h"
#include "app/torrent/torrents_state.h"

namespace torrents {

void apply_sharing(app::App& app, const std::set<std::string>& keep, std::vector<std::string> hashes, bool resume) {
  if (hashes.empty()) return;
  ensure_torrents(app);
  auto state = app.torrents;
  if (!resume && !state->running()) return;
  state->post([state, keep, hashes = std::move(hashes), resume] {
    auto session = state->start_session(keep);
    if (!session) return;
    for (const auto& hash : hashes) {
      if (resume) {
        (void)(*session)->resume(hash);
      } else {
        (void)(*session)->forget(hash, false);
      }
    }
  });
}

void follow_keep_sharing(app::App& app) {
  auto& upkeep = *app.torrent_upkeep;
  const bool on = app.settings.torrent_keep_sharing;
  const bool first = !upkeep.keep_sharing_seen.has_value();
  if (!first && *upkeep.keep_sharing_seen == on) return;
  upkeep.keep_sharing_seen = on;
  if (first && !on) return;
  const auto policy = seeding_policy(app);
  std::vector<std::string> finished;
  for (const auto& entry : app.items) {
    const auto& item = entry.item;
    if (!item.torrent || item.status != store::DownloadStatus::complete || entry.job) continue;
    if (on && !policy.active.contains(item.torrent->hash)) continue;  // past its sharing limits
    finished.push_back(item.torrent->hash);
  }
  apply_sharing(app, policy.active, std::move(finished), on);
}

}  // namespace torrents
