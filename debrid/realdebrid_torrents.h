#pragma once
// Real-Debrid's torrent calls for a transfer: add a magnet, check a torrent once (choosing all of
// its files when the service waits for that), and delete it from the account's list. Each is one
// request (the check sometimes two) and never retried here; the caller renews the token.

#include <asio/awaitable.hpp>

#include <expected>
#include <string>

#include "core/cancel_token.h"
#include "debrid/service_hub.h"
#include "debrid/transfer_status.h"

namespace realdebrid {

// The new torrent's id as the service gave it (checked by the later steps).
asio::awaitable<std::expected<std::string, debrid::DebridError>> add_magnet(debrid::ServiceHub& hub, std::string token,
                                                                           std::string magnet, rt::CancelToken cancel);
// A torrent the service no longer knows is FileUnavailable.
asio::awaitable<debrid::TransferStatus> check_torrent(debrid::ServiceHub& hub, std::string token, std::string id,
                                                      rt::CancelToken cancel);
asio::awaitable<std::expected<void, debrid::DebridError>> delete_torrent(debrid::ServiceHub& hub, std::string token,
                                                                        std::string id, rt::CancelToken cancel);

// What a torrent's info says, once no file choice is pending.
[[nodiscard]] debrid::TransferStatus torrent_status(const RdInfo& info);

}  // namespace realdebrid
