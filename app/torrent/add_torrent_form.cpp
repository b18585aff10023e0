#include "app/torrent/add_torrent_form.h"
#include "app/slots/window_slots.h"

#include "app/adding/file_info_ops.h"
#include "app/intake/request_setup.h"
#include "app/network/network_slots.h"
#include "texts/ui_language.h"
#include "app/torrent/torrent_intake.h"
#include "core/runtime.h"
#include "core/url.h"
#include "core/white_space.h"
#include "i18n/placeholders.h"
#include "store/category_model.h"
#include "torrent/torrent_source.h"

namespace torrents {
namespace {

std::string category_folder_text(const app::App& app, settings::BuiltinCategory category) {
  return model::category_folder_with_edits(category, app.default_folder, app.settings.category_dirs).string();
}

}  // namespace

AddTorrentForm open_add_torrent(app::App& app, std::optional<std::string> address,
                                std::shared_ptr<const app::RequestSetup> fetch, std::string clipboard) {
  AddTorrentForm form;
  if (address) {
    form.address = std::move(*address);
    if (fetch) form.fetch_address = form.address;
  } else if (torrent::magnet_from_text(white_space::trim(clipboard))) {
    form.address = std::string(white_space::trim(clipboard));
  }
  form.fetch = std::move(fetch);
  form.folder = category_folder_text(app, settings::BuiltinCategory::general);
  form.keep_set = torrents_to_keep(app);
  if (!white_space::is_blank(form.address)) start_lookup(app, form);
  return form;
}

void start_lookup(app::App& app, AddTorrentForm& form) {
  if (app.runtime == nullptr) {
    form.error = i18n::tr("Torrents can't be read at the moment");
    return;
  }
  ensure_torrents(app);
  hand_session_config(app);
  const std::string text(white_space::trim(form.address));
  ReadRequest read;
  const auto magnet = torrent::magnet_from_text(text);
  form.is_magnet = magnet.has_value();
  std::string path = text;
  while (!path.empty() && path.front() == '"') path.erase(path.begin());
  while (!path.empty() && path.back() == '"') path.pop_back();
  if (magnet) {
    read.magnet = *magnet;
  } else if (const auto web = url::Url::parse(text); web && (web->scheme() == "http" || web->scheme() == "https")) {
    WebTorrent fetch;
    // The request settings the window came with serve only the address they were made for.
    if (form.fetch && web->href() == form.fetch_address) {
      fetch.options = form.fetch->options;
      fetch.request.headers = form.fetch->headers;
    } else {
      fetch.options = settings::net_options();
    }
    fetch.request.address = *web;
    read.web = std::move(fetch);
  } else {
    read.path = path;
    read.failure_text = i18n::tr("Enter a magnet link or choose a .torrent file");
  }
  read.slot = std::make_shared<ReadSlot>();
  read.progress = std::make_shared<torrent::ListingRecord>();
  read.repaint = app.wake;
  read.manager = app.torrents;
  read.keep = seeding_policy(app).active;
  form.read_slot = read.slot;
  form.progress = read.progress;
  form.lookup_started = app.clocks.steady();
  form.listing.reset();
  form.tree = {};
  form.tree_row = 0;
  form.tree_first = 0;
  form.error.reset();
  auto* runtime = app.runtime;
  form.read_task = rt::spawn(*runtime, [runtime, read = std::move(read)]() mutable {
    return read_torrent(*runtime, std::move(read));
  });
}

void stop_lookup(AddTorrentForm& form) {
  // The listing blocks a worker of its own; told to stop, it leaves the session at once, so the
  // link can be looked up again.
  if (form.progress) form.progress->stopped = true;
  if (form.read_task) form.read_task->abort();
  form.read_task.reset();
  form.read_slot.reset();
  form.lookup_started.reset();
}

bool take_answer(const app::App& app, AddTorrentForm& form) {
  if (!form.read_slot) return false;
  std::optional<ReadOutcome> outcome;
  {
    const std::lock_guard lock(form.read_slot->mutex);
    outcome = std::move(form.read_slot->outcome);
  }
  if (!outcome) return false;
  form.read_slot.reset();
  form.lookup_started.reset();
  if (auto* failed = std::get_if<std::string>(&*outcome)) {
    form.error = std::move(*failed);
    return true;
  }
  auto& listed = std::get<torrent::ListedTorrent>(*outcome);
  // Refused as soon as it is known, as adding it would be: also a torrent the list holds whole
  // and no longer shares, which the keep set leaves out.
  if (form.keep_set.contains(listed.info_hash) || torrent_in_list(app, listed.info_hash)) {
    form.error = i18n::tr("This torrent is already in the download list");
    return true;
  }
  form.tree = TorrentFileTree::build(listed);
  if (!form.folder_chosen) form.folder = category_folder_text(app, settings::BuiltinCategory::torrents);
  form.listing = std::move(listed);
  form.focus_files = true;
  return true;
}

std::filesystem::path chosen_folder(const AddTorrentForm& form) { return app::absolute_folder_path(form.folder); }

std::optional<app::ExistingFilesNotice> files_already_there(const AddTorrentForm& form) {
  if (!form.listing) return std::nullopt;
  const auto found = torrent::file_paths(*form.listing, chosen_folder(form));
  if (found.empty()) return std::nullopt;
  return app::ExistingFilesNotice{.first = found.front().string(), .count = found.size()};
}

bool accept_torrent(app::App& app, AddTorrentForm& form, bool start_now) {
  if (!form.listing) return false;
  const torrent::ListedTorrent& listed = *form.listing;
  AddTorrentRequest request;
  request.torrent_bytes = listed.torrent_bytes;
  request.info_hash = listed.info_hash;
  request.name = listed.name;
  request.left_out = listed.left_out;
  request.folder = chosen_folder(form);
  request.files = form.tree.chosen_files(listed);
  request.size = form.tree.chosen_size(listed);
  request.is_magnet = form.is_magnet;
  if (form.is_magnet) {
    request.magnet = std::string(white_space::trim(form.address));
    // A link's peers may be the only ones there are (no tracker, no DHT): the download keeps them.
    request.peers = listed.peers;
  }
  request.in_order = form.in_order;
  request.start_now = start_now;
  std::string error;
  switch (add_accepted_torrent(app, request, &error)) {
    case AddTorrentOutcome::Added: return true;
    case AddTorrentOutcome::AlreadyInList:
      app.slots->notice = app::Notice{std::string(i18n::tr("Add torrent")),
                               std::string(i18n::tr("This torrent is already in the download list"))};
      return false;
    case AddTorrentOutcome::NotKept:
      app.slots->notice = app::Notice{std::string(i18n::tr("Add torrent")),
                               intl::fill_placeholders(i18n::tr("The torrent could not be saved: {error}"),
                                                       {{"error", error}})};
      return false;
  }
  return false;
}

}  // namespace torrents
