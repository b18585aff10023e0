#include "app/intake/torrent_adds.h"

#include <algorithm>
#include <vector>

#include "app/files/removal.h"
#include "app/intake/request_setup.h"
#include "app/jobs/jobs.h"
#include "app/list/list_ops.h"
#include "app/network/network_slots.h"
#include "app/torrent/torrent_intake.h"
#include "app/torrent/torrent_read.h"
#include "core/log.h"
#include "core/runtime.h"
#include "errors/error_texts.h"
#include "store/new_item.h"
#include "store/category_model.h"
#include "torrent/folder_name.h"
#include "torrent/torrent_key.h"
#include "torrent/trackers.h"

namespace app {

// The torrents being read, each with the slot its reading task fills.
struct TorrentAdds {
  struct Waiting {
    std::shared_ptr<torrents::ReadSlot> slot{};
    TorrentAddChoice choice{};
    bool magnet = false;
    std::string link{};  // the magnet link
  };
  std::vector<Waiting> waiting{};
};

namespace {

logging::Logger& logger() {
  static logging::Logger log = logging::get("zarodownload::app");
  return log;
}

// The row of a magnet link whose details are being fetched reads as under way.
void getting_details(App& app, std::uint64_t id) {
  ListEntry* entry = find_entry(app, id);
  if (entry == nullptr) return;
  entry->item.status = store::DownloadStatus::downloading;
  entry->item.error.reset();
  entry->item.failure.reset();
  entry->item.last_try = model::format_timestamp(app.clocks.wall());
  app.dirty = true;
}

// The row that stands for a magnet link until its torrent is listed: named after the link's name
// (or its info hash) in its category's folder. Nothing when the link is no address.
std::optional<std::uint64_t> add_magnet_row(App& app, const std::string& link, const settings::Category& category) {
  const auto address = url::Url::magnet(link);
  if (!address) return std::nullopt;
  const auto names = trackers::magnet_values(link, "dn");
  const auto hashes = trackers::magnet_values(link, "xt");
  const auto hash = hashes.empty() ? std::nullopt : torrent::normal_key(hashes.front().substr(hashes.front().rfind(':') + 1));
  AddRequest add;
  add.address = *address;
  add.target = model::category_folder_with_edits(category, app.default_folder, app.settings.category_dirs) /
               torrent::safe_folder_name(names.empty() ? std::string_view() : std::string_view(names.front()),
                                         hash.value_or("magnet link"));
  add.category = category;
  add.source = "from a magnet link";
  return add_item(app, std::move(add));
}

// The magnet link is kept as a failed download that shows why; starting it lists the link again.
void keep_failed_magnet(App& app, const TorrentAdds::Waiting& done, std::string error) {
  ListEntry* entry = done.choice.retried ? find_entry(app, *done.choice.retried) : nullptr;
  if (entry == nullptr && done.choice.retried) {
    // Its row was removed while the link was being listed.
    logger().info("magnet link not listed ({}); its download was removed meanwhile", error);
    return;
  }
  if (entry == nullptr) {
    const auto id = add_magnet_row(app, done.link, done.choice.category.value_or(settings::BuiltinCategory::torrents));
    if (!id) {
      logger().warn("torrent not added: {}", error);
      return;
    }
    entry = find_entry(app, *id);
    if (entry == nullptr) return;
  }
  push_message(app, entry->item, "Failed");
  fail_job_start(app, entry->item, std::move(error));
}

// Why the torrent could not be kept, when it could not.
std::optional<std::string> add_listed(App& app, const torrent::ListedTorrent& listed, const TorrentAdds::Waiting& done) {
  // The row that stood for the link was removed while it was being listed: nothing is added.
  if (done.choice.retried && find_entry(app, *done.choice.retried) == nullptr) {
    logger().info("torrent {} not added: its download was removed while it was being listed", listed.info_hash);
    return std::nullopt;
  }
  const settings::Category category = done.choice.category.value_or(settings::BuiltinCategory::torrents);
  torrents::AddTorrentRequest request;
  request.torrent_bytes = listed.torrent_bytes;
  request.info_hash = listed.info_hash;
  request.name = listed.name;
  request.left_out = listed.left_out;
  request.folder = model::category_folder_with_edits(category, app.default_folder, app.settings.category_dirs);
  request.size = torrent::content_size(listed);
  request.category = category;
  request.is_magnet = done.magnet;
  // A link's peers may be the only ones there are (no tracker, no DHT): the download keeps them.
  if (done.magnet) request.peers = listed.peers;
  request.start_now = !done.choice.later;
  request.queue = done.choice.queue;
  // Added without a window: none opens for it.
  request.no_progress_window = true;
  std::string error;
  const auto outcome = torrents::add_accepted_torrent(app, request, &error);
  if (outcome == torrents::AddTorrentOutcome::NotKept) {
    logger().warn("torrent {} not added: {}", listed.info_hash, error);
    // The link's row stays and shows why.
    if (ListEntry* entry = done.choice.retried ? find_entry(app, *done.choice.retried) : nullptr) {
      push_message(app, entry->item, "Failed");
      fail_job_start(app, entry->item, error);
    }
    return error;
  }
  if (outcome == torrents::AddTorrentOutcome::AlreadyInList)
    logger().info("torrent {} not added: it is already in the list", listed.info_hash);
  // The row that stood for the link gives way to the torrent.
  if (done.choice.retried) delete_download(app, *done.choice.retried, false);
  return std::nullopt;
}

}  // namespace

bool start_torrent_add(App& app, TorrentAddSource source, TorrentAddChoice choice) {
  if (app.runtime == nullptr) return false;
  torrents::hand_session_config(app);
  if (!app.torrent_adds) app.torrent_adds = std::make_shared<TorrentAdds>();
  torrents::ReadRequest read;
  const bool magnet = source.magnet.has_value();
  if (source.magnet) {
    read.magnet = torrent::TorrentSource{.kind = torrent::TorrentSource::Kind::Magnet, .data = std::move(*source.magnet)};
  } else if (source.torrent_bytes) {
    read.magnet = torrent::TorrentSource{.kind = torrent::TorrentSource::Kind::TorrentBytes,
                                         .data = std::move(*source.torrent_bytes)};
  } else if (source.web) {
    torrents::WebTorrent web;
    if (source.request) {
      web.options = source.request->options;
      web.request.headers = source.request->headers;
    } else {
      web.options = settings::net_options();
    }
    web.request.address = std::move(*source.web);
    read.web = std::move(web);
  } else {
    read.path = source.file.value_or("");
    read.failure_text = "the .torrent file can't be read";
  }
  // A magnet link is in the list at once, and on disk before its sender hears "ok": its details
  // may take minutes to arrive, or never.
  if (magnet && !choice.retried) {
    const auto id =
        add_magnet_row(app, read.magnet->data, choice.category.value_or(settings::BuiltinCategory::torrents));
    if (!id) return false;
    choice.retried = *id;
    getting_details(app, *id);
  }
  read.slot = std::make_shared<torrents::ReadSlot>();
  read.repaint = app.wake;
  read.manager = app.torrents;
  read.keep = torrents::seeding_policy(app).active;
  std::string link = read.magnet && magnet ? read.magnet->data : std::string();
  app.torrent_adds->waiting.push_back(
      TorrentAdds::Waiting{.slot = read.slot, .choice = choice, .magnet = magnet, .link = std::move(link)});
  auto* runtime = app.runtime;
  auto task = rt::spawn(*runtime, [runtime, read = std::move(read)]() mutable {
    return torrents::read_torrent(*runtime, std::move(read));
  });
  (void)task;  // ends with its outcome in the slot
  return true;
}

bool finish_torrent_adds(App& app) {
  if (!app.torrent_adds) return false;
  bool finished = false;
  auto& waiting = app.torrent_adds->waiting;
  for (std::size_t i = 0; i < waiting.size();) {
    std::optional<torrents::ReadOutcome> outcome;
    {
      const std::lock_guard lock(waiting[i].slot->mutex);
      outcome = std::move(waiting[i].slot->outcome);
    }
    if (!outcome) {
      ++i;
      continue;
    }
    const TorrentAdds::Waiting done = std::move(waiting[i]);
    waiting.erase(waiting.begin() + static_cast<std::ptrdiff_t>(i));
    finished = true;
    if (const auto* listed = std::get_if<torrent::ListedTorrent>(&*outcome)) {
      (void)add_listed(app, *listed, done);
    } else if (done.magnet) {
      keep_failed_magnet(app, done, std::move(std::get<std::string>(*outcome)));
    } else {
      logger().warn("torrent not added: {}", std::get<std::string>(*outcome));
    }
  }
  return finished;
}

bool retry_magnet_download(App& app, std::uint64_t id) {
  ListEntry* entry = find_entry(app, id);
  if (entry == nullptr || entry->job || entry->item.torrent || entry->item.url.scheme() != "magnet") return false;
  if (app.torrent_adds) {
    for (const auto& waiting : app.torrent_adds->waiting) {
      if (waiting.choice.retried == id) return true;
    }
  }
  TorrentAddChoice choice{.category = entry->item.category, .retried = id};
  if (!start_torrent_add(app, TorrentAddSource{.magnet = entry->item.url.href()}, choice)) return false;
  push_message(app, entry->item, "Looking for the torrent's file list again");
  getting_details(app, id);
  return true;
}

bool torrent_being_listed(const App& app, std::uint64_t id) {
  if (!app.torrent_adds) return false;
  return std::ranges::any_of(app.torrent_adds->waiting, [id](const TorrentAdds::Waiting& w) { return w.choice.retried == id; });
}

std::optional<std::string> add_torrent_file_now(App& app, const std::string& bytes, TorrentAddChoice choice) {
  if (app.runtime == nullptr) return std::string("torrents can't be read at the moment");
  torrents::hand_session_config(app);
  auto listed = app.torrents->list_bytes(bytes);
  if (!listed) return errors::torrent_error_text(listed.error());
  return add_listed(app, *listed, TorrentAdds::Waiting{.slot = nullptr, .choice = choice, .magnet = false, .link = {}});
}

std::size_t torrent_adds_waiting(const App& app) { return app.torrent_adds ? app.torrent_adds->waiting.size() : 0; }

}  // namespace app
