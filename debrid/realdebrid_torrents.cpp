/*
 * Builds the torrent requests, sends them with the account's token and hands failures back as
 * values. The id that add_magnet returns is what check_torrent and delete_torrent take, and both
 * validate it before it enters an address. check_torrent reads the info record once; it either
 * answers a pending file choice or lets torrent_status translate the record.
 */
#include "debrid/realdebrid_torrents.h"

#include <algorithm>
#include <utility>

#include "debrid/realdebrid_client.h"
#include "debrid/service_id.h"
#include "debrid/shown_text.h"

namespace realdebrid {

namespace {

using debrid::DebridError;
using debrid::DebridErrorKind;
using C = DebridErrorKind::Code;

DebridError service_down() { return DebridErrorKind::of(C::ServiceDown); }

}  // namespace

// Checks the failure words first, then treats every word other than "downloaded" as progress. A
// status unknown to this code therefore keeps the transfer going instead of failing it.
debrid::TransferStatus torrent_status(const RdInfo& info) {
  const std::string& status = info.status;
  if (status == "dead" || status == "magnet_error") return DebridError(DebridErrorKind::of(C::TorrentUnavailable));
  if (status == "virus") return DebridError(DebridErrorKind::of(C::FileRefused));
  if (status == "error") return service_down();
  if (status != "downloaded") {
    std::string text = status;
    std::ranges::replace(text, '_', ' ');
    // The service counts in percent and the transfer in fractions: a progress of 42 becomes 0.42.
    // The status word itself is the text, so "magnet_conversion" reads "magnet conversion".
    return debrid::TransferProgress{.text = debrid::shown_text(text), .fraction_known = true,
                                    .fraction = static_cast<float>(info.progress / 100.0)};
  }
  // Pointers into info.files, which stay valid because `info` is not changed here; the paths and
  // sizes are copied below.
  std::vector<const RdFile*> chosen;
  for (const RdFile& file : info.files) {
    if (file.selected == 1) chosen.push_back(&file);
  }
  debrid::ReadyTransfer ready{.name = info.filename, .files = {}};
  for (std::size_t i = 0; i < info.links.size(); ++i) {
    // Links carry no file names, so they are paired with the selected files by position, which
    // only makes sense when the counts agree. Of three files with the first and third selected,
    // two links get the paths of files 0 and 2; a single link for both gets an empty path and size
    // 0.
    if (chosen.size() == info.links.size()) {
      ready.files.push_back({.path = chosen[i]->path, .link = info.links[i], .size = chosen[i]->bytes});
    } else {
      // Without a file for every link the engine names each file from its link.
      ready.files.push_back({.path = std::string(), .link = info.links[i], .size = 0});
    }
  }
  return ready;
}

asio::awaitable<std::expected<std::string, DebridError>> add_magnet(debrid::ServiceHub& hub, std::string token,
                                                                   std::string magnet, rt::CancelToken cancel) {
  auto request = debrid::post_form(hub, hub.realdebrid_rest + "torrents/addMagnet", {{"magnet", magnet}});
  if (!request) co_return std::unexpected(service_down());
  debrid::add_bearer(*request, token);
  auto added = co_await call(std::move(*request), hub, cancel, read_added);
  if (!added) co_return std::unexpected(std::move(added.error()));
  co_return std::move(added->id);
}

asio::awaitable<debrid::TransferStatus> check_torrent(debrid::ServiceHub& hub, std::string token, std::string id,
                                                      rt::CancelToken cancel) {
  // The id becomes part of the address path, so a '/' or '?' in it would change which address is
  // asked. Such an id is refused before a request is made.
  auto checked = debrid::check_service_id(id);
  if (!checked) co_return DebridError(std::move(checked.error()));
  auto request = debrid::get(hub, hub.realdebrid_rest + "torrents/info/" + *checked);
  if (!request) co_return service_down();
  debrid::add_bearer(*request, token);
  // Sent with call_service rather than `call`, because the 404 below must be recognised before
  // map_error sees the reply; without an error code it would become a plain text error.
  auto reply = co_await debrid::call_service(std::move(*request), hub, debrid::ServiceKind::real_debrid, cancel);
  if (!reply) co_return DebridError(std::move(reply.error()));
  // The service answers 404 for a torrent it does not know (any more).
  if (reply->status == 404) co_return DebridError(DebridErrorKind::of(C::FileUnavailable));
  if (reply->status < 200 || reply->status > 299) co_return reply_failure(hub, *reply);
  auto info = read_info(*reply->body);
  if (!info) co_return DebridError(DebridErrorKind::other(std::string(debrid::kUnreadable)));

  // Nothing is downloaded until files are chosen, so the choice is made within the check. The
  // record just read is then out of date, and fixed progress of 0 is returned instead; the next
  // check reads the new state.
  if (info->status == "waiting_files_selection") {
    auto select = debrid::post_form(hub, hub.realdebrid_rest + "torrents/selectFiles/" + *checked, {{"files", "all"}});
    if (!select) co_return service_down();
    debrid::add_bearer(*select, token);
    auto chosen = co_await call_empty(std::move(*select), hub, cancel);
    if (!chosen) co_return std::move(chosen.error());
    co_return debrid::TransferProgress{.text = "files chosen", .fraction_known = true, .fraction = 0};
  }
  co_return torrent_status(*info);
}

asio::awaitable<std::expected<void, DebridError>> delete_torrent(debrid::ServiceHub& hub, std::string token,
                                                                std::string id, rt::CancelToken cancel) {
  auto checked = debrid::check_service_id(id);
  if (!checked) co_return std::unexpected(DebridError(std::move(checked.error())));
  auto request = debrid::get(hub, hub.realdebrid_rest + "torrents/delete/" + *checked);
  if (!request) co_return std::unexpected(service_down());
  // `get` supplies the parsed address and User-Agent, and only the method is replaced; the request
  // has no body.
  request->method = "DELETE";
  debrid::add_bearer(*request, token);
  co_return co_await call_empty(std::move(*request), hub, cancel);
}

}  // namespace realdebrid
