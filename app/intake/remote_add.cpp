#include "app/intake/remote_add.h"
#include "app/intake/listed_address.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "app/adding/overwrite_duplicate.h"
#include "app/intake/intake_links.h"
#include "app/intake/torrent_adds.h"
#include "app/jobs/jobs.h"
#include "app/list/list_ops.h"
#include "core/ascii.h"
#include "engine/files/naming.h"
#include "engine/files/naming_disposition.h"
#include "engine/sites/response_inspect.h"
#include "store/category_model.h"
#include "torrent/torrent_source.h"

namespace app {
namespace {

RemoteAddAnswer refused(std::string text, std::string code) {
  return RemoteAddAnswer{.id = std::nullopt, .pending = false, .error = std::move(text), .code = std::move(code)};
}

}  // namespace

RemoteAddAnswer remote_add(App& app, ipc::LaunchRequest request) {
  std::optional<settings::Category> category;
  if (request.category) {
    category = category_by_name(*request.category);
    if (!category) return refused("no such category", "unknown-category");
  }
  std::size_t queue = 0;
  if (request.queue) {
    const auto index = queue_index_by_name(app, *request.queue);
    if (!index) return refused("no such queue", "unknown-queue");
    queue = *index;
  }
  const std::string text = request.url.value_or("");
  // A torrent file's content or a magnet link is read in the background and added once listed.
  // A path on this computer is never read for a device elsewhere.
  std::optional<TorrentAddSource> torrent_source;
  if (request.torrent) {
    torrent_source = TorrentAddSource{.torrent_bytes = std::move(*request.torrent)};
  } else if (const auto magnet = torrent::magnet_from_text(text); magnet && magnet->kind == torrent::TorrentSource::Kind::Magnet) {
    torrent_source = TorrentAddSource{.magnet = magnet->data};
  }
  if (torrent_source) {
    const TorrentAddChoice choice{.category = request.category ? category : std::nullopt, .later = request.later, .queue = queue};
    if (!start_torrent_add(app, std::move(*torrent_source), choice))
      return refused("torrents can't be read at the moment", "unsupported");
    return RemoteAddAnswer{.id = std::nullopt, .pending = true};
  }
  const auto address = url::Url::parse(ascii::trim(text));
  if (!address || !download::is_supported_address(*address)) return refused("not an address ZARO downloads", "unsupported");

  std::uint64_t overwrites = 0;
  if (const ListEntry* existing = listed_address(app, address->href()); existing != nullptr) {
    if (app.settings.duplicate_action == 3) return RemoteAddAnswer{.id = existing->item.id};
    if (app.settings.duplicate_action == 2) overwrites = existing->item.id;
  }

  const std::string name = naming::sanitize_file_name(naming::name_from_url(std::nullopt, *address));
  if (!category) category = model::category_for_file(name);
  const auto folder = model::category_folder_with_edits(*category, app.default_folder, app.settings.category_dirs);
  const bool later = request.later;
  // A paired device names an address, not how to reach it: its proxy choice is not taken.
  request.proxy.reset();
  request.proxy_pac.reset();
  auto claim = std::make_shared<naming::NameGuard>(naming::reserve_free_name(folder, name));
  const auto id = add_item(app, AddRequest{.address = *address,
                                           .target = claim->path(),
                                           .category = *category,
                                           .hand_off = std::move(request),
                                           .source = "from a paired device"});
  ListEntry* added = find_entry(app, id);
  added->item.name_from_url = true;
  added->name_claim = std::move(claim);
  settle_overwrite(app, id, overwrites, true);
  if (later && queue < app.queues.size()) {
    app.queues[queue].items.push_back(id);
  } else {
    start_download(app, id, false);
  }
  app.dirty = true;
  return RemoteAddAnswer{.id = id};
}

std::string remote_add_text(const RemoteAddAnswer& answer) {
  nlohmann::ordered_json j;
  if (answer.error) {
    j["error"] = *answer.error;
    if (answer.code) j["code"] = *answer.code;
  } else {
    if (answer.id) j["id"] = *answer.id;
    j["pending"] = answer.pending;
  }
  return j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace app
