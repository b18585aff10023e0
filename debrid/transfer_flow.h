#pragma once
// The body of a transfer job's task: send the magnet (or continue the recorded transfer), wait
// at the service, download the files into the target folder and remove the transfer. Everything
// it does shows in the job's record.

#include <asio/awaitable.hpp>

#include <chrono>
#include <expected>
#include <filesystem>
#include <memory>
#include <string>

#include "debrid/account_client.h"
#include "debrid/transfer_job.h"

namespace debrid_torrents {

inline constexpr std::string_view kNoFiles = "the service listed no files for this transfer";
inline constexpr std::string_view kBadLink = "the service gave a link Zaro can't read";
inline constexpr std::string_view kStoppedAlone = "the file's download stopped before it was complete";

struct TransferInputs {
  std::shared_ptr<debrid::AccountClient> account;
  std::string magnet;
  std::filesystem::path folder;
  std::chrono::nanoseconds poll_interval = std::chrono::seconds(5);
  download::DownloadOptions options;
  std::shared_ptr<TransferShared> job;
  rt::CancelToken stop;
};

// Ends with Other "cancelled" after a stop; any failure leaves the transfer at the service and
// its id in the job's record.
asio::awaitable<std::expected<void, debrid::DebridError>> run_transfer(rt::Runtime& runtime, TransferInputs inputs);

}  // namespace debrid_torrents
