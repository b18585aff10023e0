#include "app/torrent/torrent_settings_apply.h"
#include "app/slots/window_slots.h"

#include <asio/post.hpp>

#include "app/torrent/torrent_intake.h"
#include "app/torrent/torrent_sharing.h"
#include "core/runtime.h"
#include "core/white_space.h"
#include "platform/torrent_handler.h"

namespace torrents {
namespace {

struct Limits {
  std::optional<std::uint32_t> ratio{};  // hundredths, at least 1
  std::optional<std::uint64_t> secs{};
  bool operator==(const Limits&) const = default;
};

Limits limits_of(const settings::Settings& s) {
  Limits l;
  if (s.torrent_stop_ratio_on) l.ratio = std::max<std::uint32_t>(s.torrent_stop_ratio, 1);
  if (s.torrent_stop_minutes_on) l.secs = std::uint64_t{std::max<std::uint32_t>(s.torrent_stop_minutes, 1)} * 60;
  return l;
}

// The finished torrents of the list that may share under the present limits.
void resume_within_limits(app::App& app) {
  const SeedingPolicy policy = seeding_policy(app);
  std::vector<std::string> hashes;
  for (const app::ListEntry& entry : app.items) {
    const store::Item& item = entry.item;
    if (item.torrent && item.status == store::DownloadStatus::complete && !entry.job &&
        policy.active.contains(item.torrent->hash)) {
      hashes.push_back(item.torrent->hash);
    }
  }
  apply_sharing(app, policy.active, std::move(hashes), true);
}

}  // namespace

void open_torrent_settings(app::App& app) {
  if (!app.slots->torrent_settings) app.slots->torrent_settings = torrent_settings_form(app.settings);
}

void apply_torrent_settings(app::App& app, const TorrentSettingsValues& v) {
  settings::Settings& s = app.settings;
  // The session takes the network block when it next starts (a running one keeps its own).
  s.torrent_incoming = v.network.incoming;
  s.torrent_upnp = v.network.upnp;
  s.torrent_port = v.network.port;
  s.torrent_dht = v.network.dht;
  s.torrent_lsd = v.network.lsd;
  s.torrent_proxy = v.network.proxy;
  s.torrent_stop_idle = v.network.stop_idle;
  s.torrent_blocklist = std::string(white_space::trim(v.network.blocklist));
  // The upkeep hands the session the upload limit every frame.
  s.torrent_upload_on = v.upload_on;
  s.torrent_upload_kb = std::max<std::uint64_t>(v.upload_kb, 1);

  const Limits before = limits_of(s);
  s.torrent_stop_ratio_on = v.ratio_on;
  s.torrent_stop_ratio = v.ratio;
  s.torrent_stop_minutes_on = v.minutes_on;
  s.torrent_stop_minutes = v.minutes;
  if (s.torrent_keep_sharing && v.keep_sharing && limits_of(s) != before) resume_within_limits(app);
  // A change of the switch is followed by the upkeep: the finished torrents resumed or forgotten.
  s.torrent_keep_sharing = v.keep_sharing;

  if (s.torrent_associations != v.associations) {
    s.torrent_associations = v.associations;
    // The desktop's tools may take a few seconds; their failure is not told.
    if (app.runtime != nullptr) {
      asio::post(app.runtime->blocking_executor(), [on = v.associations] { platform::set_torrent_association(on); });
    }
  }
  app.dirty = true;
}

}  // namespace torrents
