#include "app/torrent/feed_torrents.h"
#include "errors/error_texts.h"

#include "app/feeds/feed_side.h"
#include "app/list/list_ops.h"
#include "texts/ui_language.h"
#include "app/torrent/torrent_intake.h"
#include "app/torrent/torrents_state.h"
#include "torrent/torrent_error.h"

#include <chrono>

namespace torrents {
namespace {

std::expected<std::uint64_t, std::string> add_rule_torrent(app::App& app, const app::RuleTorrent& found) {
  const torrent::ListedTorrent& listed = found.listed;
  AddTorrentRequest request;
  request.torrent_bytes = listed.torrent_bytes;
  request.info_hash = listed.info_hash;
  request.name = listed.name;
  request.left_out = listed.left_out;
  request.folder = found.folder;
  request.size = torrent::content_size(listed);
  request.start_now = found.start;
  // A rule works unattended: its downloads go into the first queue without a question, and none
  // opens a window.
  request.queue = 0;
  request.no_progress_window = true;
  std::string error;
  switch (add_accepted_torrent(app, request, &error)) {
    case AddTorrentOutcome::Added: break;
    case AddTorrentOutcome::AlreadyInList: return std::unexpected(std::string(i18n::tr("already in the list")));
    case AddTorrentOutcome::NotKept: return std::unexpected(std::move(error));
  }
  for (auto it = app.items.rbegin(); it != app.items.rend(); ++it) {
    if (it->item.torrent && it->item.torrent->hash == listed.info_hash) return it->item.id;
  }
  return std::unexpected(std::string(i18n::tr("not in the list")));
}

}  // namespace

void connect_feed_torrents(app::App& app) {
  if (!app.feeds) return;
  app::FeedTorrents& hooks = app.feeds->torrents;
  // The session may have to start for a magnet link; the torrents it keeps are the ones the list
  // wants at the moment the rule task starts.
  hooks.prepare = [](app::App& app) {
    hand_session_config(app);
    return [state = app.torrents, keep = seeding_policy(app).active](const torrent::TorrentSource& source)
               -> std::expected<torrent::ListedTorrent, std::string> {
      auto session = state->start_session(keep);
      if (!session) return std::unexpected(std::move(session.error()));
      auto listed = (*session)->list(source, kListingLimit);
      if (!listed) return std::unexpected(errors::torrent_error_text(listed.error()));
      return std::move(*listed);
    };
  };
  hooks.existing_files = [](const torrent::ListedTorrent& listed, const std::filesystem::path& folder) {
    return torrent::file_paths(listed, folder);
  };
  hooks.add = add_rule_torrent;
}

}  // namespace torrents
