/*
 * Asks the account's service once where a transfer stands and turns the reply into one
 * TransferStatus. wait_for_transfer gets the access token, then hands over to the check for the
 * account's service. The AllDebrid and Premiumize checks read the transfer's state first, end
 * early on progress or an error, and only then ask for the files, whose list goes through
 * ready_or_error. The Real-Debrid check leaves the work to realdebrid::check_torrent and may
 * repeat it with a renewed token. Nothing is remembered between calls; the checks share only the
 * account.
 */
#include "debrid/wait_for_transfer.h"

#include "core/form_text.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "debrid/alldebrid_answer.h"
#include "debrid/ask_service.h"
#include "debrid/call_service.h"
#include "debrid/premiumize_answer.h"
#include "debrid/realdebrid_torrents.h"
#include "debrid/service_id.h"
#include "debrid/shown_text.h"

namespace debrid {

namespace {

using C = DebridErrorKind::Code;
using Form = std::vector<std::pair<std::string, std::string>>;

// The result when a reply was read well but has no entry for the transfer.
DebridError file_unavailable() { return DebridErrorKind::of(C::FileUnavailable); }

// One file without a link rejects the whole list: nine good files and one bad one give the error,
// not nine files.
TransferStatus ready_or_error(std::string name, std::vector<TransferFile> files) {
  if (files.empty()) return DebridError(DebridErrorKind::other("the service listed no files for this transfer"));
  for (const auto& file : files) {
    if (file.link.empty()) {
      const std::string path = shown_text(file.path);
      // The path can come out of shown_text empty, and the message then says "a file" in its
      // place.
      return DebridError(DebridErrorKind::other("the service gave no link for " + (path.empty() ? "a file" : path)));
    }
  }
  return ReadyTransfer{.name = std::move(name), .files = std::move(files)};
}

asio::awaitable<TransferStatus> alldebrid_check(AccountClient& account, const std::string& id, const std::string& token,
                                                rt::CancelToken cancel) {
  // The id is checked before it goes into any request, so a bad one ends here without a network
  // call.
  auto checked = check_service_id(id);
  if (!checked) co_return DebridError(std::move(checked.error()));
  ServiceHub& hub = account.hub();
  Form status_form{{std::string("id"), id}};
  auto status_request = post_form(hub, hub.alldebrid + std::string("v4.1/magnet/status"), status_form);
  auto status = co_await ask(account, std::move(status_request), token, ServiceKind::all_debrid, cancel,
                             [](const ServiceReply& r) {
                               return alldebrid::read_answer(r.status, *r.body, retry_of(r), alldebrid::read_magnets);
                             });
  if (!status) co_return std::move(status.error());
  if (status->magnets.empty()) co_return file_unavailable();
  const alldebrid::AdMagnet magnet = status->magnets.front();
  auto state = alldebrid::magnet_state(magnet);
  // Progress and errors end the check here. Whatever is left counts as ready, and only then is the
  // second request for the files made.
  if (auto* progress = std::get_if<TransferProgress>(&state)) co_return std::move(*progress);
  if (auto* error = std::get_if<DebridError>(&state)) co_return std::move(*error);

  Form files_form{{std::string("id[]"), id}};
  auto files_request = post_form(hub, hub.alldebrid + std::string("v4/magnet/files"), files_form);
  auto listing = co_await ask(account, std::move(files_request), token, ServiceKind::all_debrid, cancel,
                              [](const ServiceReply& r) {
                                return alldebrid::read_answer(r.status, *r.body, retry_of(r), alldebrid::read_files);
                              });
  if (!listing) co_return std::move(listing.error());
  if (listing->magnets.empty()) co_return file_unavailable();
  const auto& entry = listing->magnets.front();
  // A reply that reads well as a whole can still carry an error for this one magnet.
  if (entry.error) co_return alldebrid::map_error_code(entry.error->code, entry.error->message);
  std::vector<TransferFile> files;
  alldebrid::collect_files(entry.files, std::string(), files);
  co_return ready_or_error(magnet.filename, std::move(files));
}

// The reader is captured by value, so the returned function stays usable after this call has
// ended, while the request is being awaited.
template <class Reader>
auto premiumize_reader(Reader reader) {
  return [reader](const ServiceReply& r) { return premiumize::read_answer(r.status, *r.body, retry_of(r), reader); };
}

std::optional<download::ClientRequest> premiumize_get(const ServiceHub& hub, const std::string& path, const std::string& id) {
  return get(hub, hub.premiumize + path + "?" + form::encode({{"id", id}}));
}

// The whole transfer list is fetched and searched for the id. A ready transfer then names either
// one file or a folder to walk; with neither, the list stays empty and ready_or_error makes that
// an error.
asio::awaitable<TransferStatus> premiumize_check(AccountClient& account, const std::string& id, const std::string& token,
                                                 rt::CancelToken cancel) {
  ServiceHub& hub = account.hub();
  auto list_request = get(hub, hub.premiumize + std::string("transfer/list"));
  auto list = co_await ask(account, std::move(list_request), token, ServiceKind::premiumize, cancel,
                           premiumize_reader(premiumize::read_list));
  if (!list) co_return std::move(list.error());
  auto found = std::ranges::find_if(list->transfers, [&](const auto& t) { return t.id == id; });
  if (found == list->transfers.end()) co_return file_unavailable();
  const premiumize::PmTransfer transfer = *found;
  auto state = premiumize::transfer_state(transfer);
  if (auto* progress = std::get_if<TransferProgress>(&state)) co_return std::move(*progress);
  if (auto* error = std::get_if<DebridError>(&state)) co_return std::move(*error);

  std::vector<TransferFile> files;
  if (transfer.file_id) {
    auto file_id = check_service_id(*transfer.file_id);
    if (!file_id) co_return DebridError(std::move(file_id.error()));
    auto item_request = premiumize_get(hub, std::string("item/details"), *file_id);
    auto item = co_await ask(account, std::move(item_request), token, ServiceKind::premiumize, cancel,
                             premiumize_reader(premiumize::read_item));
    if (!item) co_return std::move(item.error());
    files.push_back({.path = item->name, .link = item->link, .size = item->size});
  } else if (transfer.folder_id) {
    // Folders still to list, each with its path below the transfer's root. The root's path is
    // empty, so its files get no leading slash: a folder "a" in the root that holds "b.txt" gives
    // "a/b.txt".
    std::vector<std::pair<std::string, std::string>> pending{{*transfer.folder_id, std::string()}};
    int listed = 0;
    while (!pending.empty()) {
      // The entry is moved out before pop_back destroys it; the loop below also adds to the
      // vector, so a reference into it would not last.
      auto [folder_id, folder_path] = std::move(pending.back());
      pending.pop_back();
      // Counted before the request: with a limit of 64, the 64th folder is still listed and the
      // 65th ends the check unasked. This also ends a walk through folders that contain each
      // other.
      if (++listed > kMaxListedFolders) {
        co_return DebridError(DebridErrorKind::other(std::string("the transfer has more folders than Zaro lists")));
      }
      // Subfolder ids come from the service's replies, so each is checked like the first one.
      auto checked = check_service_id(folder_id);
      if (!checked) co_return DebridError(std::move(checked.error()));
      auto folder_request = premiumize_get(hub, std::string("folder/list"), *checked);
      auto folder = co_await ask(account, std::move(folder_request), token, ServiceKind::premiumize, cancel,
                                 premiumize_reader(premiumize::read_folder));
      if (!folder) co_return std::move(folder.error());
      for (const premiumize::PmItem& item : folder->content) {
        std::string path = folder_path.empty() ? item.name : folder_path + "/" + item.name;
        if (item.type == "folder") {
          pending.emplace_back(item.id, std::move(path));
        } else {
          files.push_back({.path = std::move(path), .link = item.link, .size = item.size});
        }
      }
    }
  }
  co_return ready_or_error(transfer.name, std::move(files));
}

// An error without a kind does not count as a request to sign in.
bool asks_sign_in(const TransferStatus& status) {
  const auto* error = std::get_if<DebridError>(&status);
  return error && error->kind && error->kind->code == C::SignIn;
}

// A sign-in error is answered by one renewal and one more check, for OAuth credentials only. The
// second result is returned whatever it is, so a repeated refusal reaches the caller instead of
// looping.
asio::awaitable<TransferStatus> realdebrid_check(AccountClient& account, const std::string& id, std::string token,
                                                 rt::CancelToken cancel) {
  TransferStatus status = co_await realdebrid::check_torrent(account.hub(), token, id, cancel);
  if (asks_sign_in(status) && std::holds_alternative<OauthCredential>(account.credential())) {
    auto renewed = co_await account.access_token(true, cancel);
    if (!renewed) co_return std::move(renewed.error());
    status = co_await realdebrid::check_torrent(account.hub(), *renewed, id, cancel);
  }
  co_return status;
}

}  // namespace

// The id and the token live in this coroutine's frame, which outlasts the awaited checks; that is
// why the checks may take them by reference.
asio::awaitable<TransferStatus> wait_for_transfer(AccountClient& account, std::string transfer_id, rt::CancelToken cancel) {
  auto token = co_await account.access_token(false, cancel);
  if (!token) co_return std::move(token.error());
  switch (account.service()) {
    case ServiceKind::all_debrid: co_return co_await alldebrid_check(account, transfer_id, *token, cancel);
    case ServiceKind::premiumize: co_return co_await premiumize_check(account, transfer_id, *token, cancel);
    case ServiceKind::real_debrid: break;
  }
  co_return co_await realdebrid_check(account, transfer_id, *token, cancel);
}

}  // namespace debrid
