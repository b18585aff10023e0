#pragma once
// One status check of a transfer at a debrid account: still working, ready with its flat list of
// files, or failed. It never removes the transfer; Real-Debrid's check chooses all files of a
// torrent that waits for that choice.

#include <asio/awaitable.hpp>

#include <string>

#include "core/cancel_token.h"
#include "debrid/account_client.h"
#include "debrid/transfer_status.h"

namespace debrid {

// At most this many Premiumize folders are listed for one transfer.
inline constexpr int kMaxListedFolders = 64;

// A ready transfer always has files, each with a link: a folder tree too large to list, a file
// without a link or no files at all end the check with an error, so that the transfer is never
// taken as done with files missing.
asio::awaitable<TransferStatus> wait_for_transfer(AccountClient& account, std::string transfer_id, rt::CancelToken cancel);

}  // namespace debrid
