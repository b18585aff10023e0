#pragma once
// A magnet transfer at a debrid account as one running job: its task sends the magnet (or picks
// up the transfer the service already holds), follows it until the service has the files,
// downloads them one after another through the engine and removes the transfer at the service.
// The application keeps the TransferJob handle and reads and steers the job through it.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/cancel_token.h"
#include "debrid/account_registry.h"
#include "debrid/debrid_error.h"
#include "debrid/transfer_status.h"
#include "engine/download.h"

namespace rt {
class Runtime;
}

namespace debrid_torrents {

struct TransferRequest {
  download::DownloadOptions options{};  // for every file of the job
  std::string address{};                // the magnet link, sent as it is
  std::filesystem::path folder{};       // the target folder
  std::optional<std::string> transfer{};  // the id an earlier run got from the service
  std::chrono::nanoseconds poll_interval = std::chrono::seconds(5);
  std::uint64_t account = 0;
};

enum class EndState : std::uint8_t { Running = 0, Completed = 4, Failed = 5, Stopped = 6 };

struct TransferMessage {
  std::chrono::system_clock::time_point time{};
  std::string text{};
};

// The job's record, shared by the job's task and the application. Every field under `mu`, held
// only to copy in or out.
struct TransferShared {
  std::mutex mu;
  std::optional<std::uint64_t> total{};  // sum of the ready transfer's sizes, when above 0
  std::optional<debrid::DebridErrorKind> error_kind{};
  std::vector<TransferMessage> messages{};
  std::optional<std::string> transfer{};
  std::optional<std::string> error_text{};
  std::optional<std::filesystem::path> result_path{};  // the single file, or the download folder
  std::optional<debrid::TransferProgress> stage{};     // while the service still fetches
  std::string_view service_name{};
  std::uint64_t done_bytes = 0;  // files finished or found finished
  std::optional<download::DownloadHandle> download{};
  // A limit the user set during the job: every later file starts with it.
  std::optional<std::optional<std::uint64_t>> speed_limit{};
  EndState end = EndState::Running;
};

struct TransferJob {
  std::string address{};  // the magnet link
  std::shared_ptr<TransferShared> shared{};
  rt::CancelToken stop{};
};

struct ServiceStage {
  std::string_view service{};
  bool fraction_known = false;
  float fraction = 0;
  bool operator==(const ServiceStage&) const = default;
};

// Finds the account and starts the job's task on the runtime; a missing account ends the job
// failed with SignIn before any request. Any thread.
[[nodiscard]] TransferJob start_transfer_job(rt::Runtime& runtime, const debrid::AccountRegistry& accounts,
                                             TransferRequest request);
// Cancels the job, then the running file download; the job ends stopped. Any thread.
void stop_transfer_job(const TransferJob& job);
// Applies to the running file download and to every later file of the job.
void set_speed_limit(const TransferJob& job, std::optional<std::uint64_t> bytes_per_second);
// The job in the engine's progress form: one bar over the whole transfer, the job's messages then
// the running file's, the running file's live figures. The address stays empty: a magnet link is
// no web address (the job's own `address` holds it).
[[nodiscard]] download::DownloadProgress snapshot(const TransferJob& job);
// Where the transfer stands at the service, while it is there and the job runs.
[[nodiscard]] std::optional<ServiceStage> service_stage(const TransferJob& job);
[[nodiscard]] std::optional<std::string> transfer_id(const TransferJob& job);
[[nodiscard]] EndState end_state(const TransferJob& job);

void push_message(TransferShared& shared, std::string text);

}  // namespace debrid_torrents
