#pragma once
// The record one segmented transfer shares between its connection workers, the part-file writes,
// the supervision and the state saver, and the internal steps of a download's task tree. Every
// member either never changes during the transfer or sits behind the lock named beside it; each
// operation takes one lock at a time for its own short work. The re-probe gate is the only lock
// held across a network wait.

#include "core/cancel_token.h"
#include "core/runtime.h"
#include "core/sync.h"
#include "core/url.h"
#include "engine/transfer/answer_checks.h"
#include "engine/download.h"
#include "engine/http/download_client.h"
#include "engine/transfer/hosts_table.h"
#include "engine/http/http_header.h"
#include "engine/files/part_file.h"
#include "engine/probe.h"
#include "engine/transfer/internal/run_download.h"
#include "engine/http/send_request.h"
#include "engine/files/state.h"
#include "engine/transfer/internal/download_shared.h"
#include "engine/transfer/failure_meaning.h"

#include <asio/awaitable.hpp>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>

namespace ftp {
class Transfer;
}

namespace download {

struct FtpLeg;  // engine/internal/ftp_leg.h

// What a connection reads from: an HTTP answer or an FTP data stream.
using BodyRef = std::variant<Answer*, ftp::Transfer*>;

// Connections a download may use at most, and the receive buffer of one connection.
inline constexpr std::uint32_t kMaxConnections = 128;
inline constexpr std::size_t kReceiveBuffer = 262'144;
inline constexpr std::uint64_t kAllBuffersLimit = 268'435'456;
inline constexpr std::uint64_t kBytesPerConnection = 65'536;
inline constexpr std::uint64_t kVerifyLength = 64;
inline constexpr std::chrono::seconds kReprobeSpacing{120};
inline constexpr std::chrono::seconds kMaxServerWait{300};

// Ranges state of a transfer: undecided, served, not served (set once; the first answer wins).
inline constexpr std::uint8_t kRangesUndecided = 0;
inline constexpr std::uint8_t kRangesServed = 1;
inline constexpr std::uint8_t kRangesRefused = 2;

struct CurrentRequest {
  url::Url address{};
  http::HeaderList headers{};
  std::shared_ptr<const std::string> body{};
  std::uint64_t generation = 0;  // raised by every change of address
};

struct OriginalRequest {
  url::Url address{};
  http::HeaderList headers{};
};

// One permit; a coroutine lock that survives waits.
class AsyncGate {
 public:
  AsyncGate() { permit_.notify_one(); }
  asio::awaitable<void> lock() { co_await permit_.notified(); }
  void unlock() { permit_.notify_one(); }

 private:
  rt::Notify permit_;
};

struct TransferContext {
  rt::Runtime* runtime = nullptr;
  DownloadOptions options{};
  std::shared_ptr<DownloadShared> shared{};
  rt::CancelToken workers_token{};  // a child of the download's token
  std::shared_ptr<DownloadClient> client{};
  std::shared_ptr<RedirectSet> redirects{};
  PartFileRef part{};
  std::filesystem::path target{};
  std::uint64_t size = 0;
  std::optional<OriginalRequest> original{};
  ValidatorCell validators{};

  std::mutex request_lock;
  CurrentRequest request{};

  std::atomic<std::uint8_t> ranges_state{kRangesUndecided};
  bool ranges_accepted = false;
  bool post_answered_whole = false;
  bool page_target = false;  // the target itself is a web page: answers are not tested for one
  std::shared_ptr<FtpLeg> ftp{};  // FTP downloads only: segments are fetched over FTP
  rt::Notify start_more;     // a ranged answer came; more connections may start

  AsyncGate reprobe_gate;
  std::optional<std::chrono::steady_clock::time_point> last_reprobe{};  // behind reprobe_gate
};

using ContextRef = std::shared_ptr<TransferContext>;

// A context for one transfer of the part file: what every transfer sets, the workers' token a child
// of the download's, a fresh redirect set. Callers add the client, the request and what the first
// answer taught.
[[nodiscard]] ContextRef new_transfer_context(rt::Runtime& runtime, const DownloadOptions& options,
                                              std::shared_ptr<DownloadShared> shared,
                                              const rt::CancelToken& download_token, PartFileRef part,
                                              std::filesystem::path target, std::uint64_t size);

// Copies of the context's changing parts, each under its lock.
[[nodiscard]] CurrentRequest current_request(TransferContext& context);
// The connection count the options allow: 0 counts as 1, at most 128.
[[nodiscard]] std::uint32_t connection_option(const DownloadOptions& options);
// Sets the ranges state when undecided and copies the served flag into the progress record;
// gives the earlier state.
std::uint8_t note_ranges(TransferContext& context, bool served);
// "Connection {n}: " with n counted from 1.
[[nodiscard]] std::string connection_prefix(std::uint32_t number);
// Errors that end the whole transfer when one connection meets them.
// The host of an address as text; empty when it has none.
[[nodiscard]] std::string host_of(const url::Url& address);

// First request of a new download, retried while worth it; the answer with the time the
// successful attempt took.
struct TimedAnswer {
  RequestAnswer answer;
  std::chrono::nanoseconds took{0};
};
asio::awaitable<Result<TimedAnswer>> first_request_with_retries(std::shared_ptr<DownloadClient> client,
                                                                url::Url address, http::HeaderList headers,
                                                                const DownloadOptions& options,
                                                                std::shared_ptr<DownloadShared> shared,
                                                                rt::CancelToken token);

// The kept answer when it may stand in for the first request of a download of `address`, else
// nothing (the answer is dropped and its connection closed). When taken, "Connection 1:
// continuing from the answer the file's information window got" is pushed and its server record
// fills the shared record's slot unless that already holds one.
[[nodiscard]] std::optional<KeptAnswer> take_over_kept_answer(std::optional<KeptAnswer> kept, const url::Url& address,
                                                              DownloadShared& shared);

// Bodies of the two task kinds.
asio::awaitable<Result<Completion>> http_download(rt::Runtime& runtime, DownloadRequest request,
                                                  DownloadOptions options, std::shared_ptr<DownloadShared> shared,
                                                  rt::CancelToken token);
// With the probe's kept answer: when it fits, the first request is not sent.
asio::awaitable<Result<Completion>> http_download(rt::Runtime& runtime, DownloadRequest request,
                                                  DownloadOptions options, std::optional<KeptAnswer> kept,
                                                  std::shared_ptr<DownloadShared> shared, rt::CancelToken token);
asio::awaitable<Result<Completion>> resume_download(rt::Runtime& runtime, std::shared_ptr<DownloadShared> shared,
                                                    DownloadOptions options, state::ResumeState record,
                                                    std::filesystem::path state_path, http::HeaderList headers,
                                                    rt::CancelToken token);

// Verifies the part file when a checksum is known, then gives it its final name.
asio::awaitable<Result<Completion>> finish_download(rt::Runtime& runtime, DownloadShared& shared, PartFileRef part,
                                                    const std::filesystem::path& target, std::uint64_t size,
                                                    const std::optional<verify::Hash>& checksum,
                                                    std::optional<std::chrono::system_clock::time_point> file_time);

// One whole body into the part file from offset 0, as connection 0; the bytes written.
asio::awaitable<Result<std::uint64_t>> receive_into_file(rt::Runtime& runtime, Answer& answer, PartFileRef part,
                                                         std::shared_ptr<DownloadShared> shared,
                                                         limiter::Limiter* global, rt::CancelToken token);

// What the planner said after a buffer reached the part file.
struct FlushResult {
  bool finished = false;
  std::uint64_t cursor = 0;
};
// Writes the worker's buffer at its write position (emptying it, its room kept), counts the bytes
// for the connection and moves its written cursor in the planner.
asio::awaitable<Result<FlushResult>> flush_buffer(TransferContext& context, std::uint64_t& position,
                                                  const std::shared_ptr<std::string>& buffer, std::uint32_t number);

// How one attempt of a connection ended.
struct AttemptFinished {
  std::uint64_t position = 0;
};
struct AttemptStopped {};
using AttemptOutcome = std::variant<AttemptFinished, AttemptStopped, DownloadError>;

struct SegmentPlan {
  std::uint64_t position = 0;  // first byte still to write
  std::uint64_t end = 0;       // exclusive
  std::uint64_t verify = 0;    // bytes before `position` asked again only to compare
  bool first_answer = false;   // connection 0's continued first answer
};
// A connection's buffers, kept from one segment to the next so their memory is not found anew.
struct ReceiveBuffers {
  // Accepted bytes not yet written; shared with the write job while it runs.
  std::shared_ptr<std::string> write = std::make_shared<std::string>();
  std::string incoming{};  // the body's latest bytes; its room goes back to the transport
};
asio::awaitable<AttemptOutcome> receive_segment(TransferContext& context, BodyRef body, const SegmentPlan& plan,
                                                std::uint32_t number, ReceiveBuffers& buffers);

// One connection's loop over the planner's segments.
asio::awaitable<Result<void>> connection_worker(std::optional<Answer> first_answer, ContextRef context,
                                                std::uint32_t number);

// What the failure policy decided for a failed attempt.
struct NextPass {};
struct EndQuietly {};
using FailureStep = std::variant<NextPass, EndQuietly, DownloadError>;
// `generation`: of the request copy the failed pass started from; `failures` and `progress_mark`
// persist across the worker's passes.
asio::awaitable<FailureStep> handle_failure(TransferContext& context, std::uint32_t number, DownloadError error,
                                            FailureMeaning meaning,
                                            std::uint64_t generation, std::uint32_t& failures,
                                            std::uint64_t& progress_mark);

// Starts the connection workers and turns their results into one outcome.
asio::awaitable<Result<void>> supervise_workers(std::optional<Answer> first_answer, ContextRef context);

// The segmented transfer with its state file kept current.
asio::awaitable<Result<void>> transfer_with_saver(std::optional<Answer> first_answer, state::ResumeState record,
                                                  ContextRef context);

// Which address serves the file now, and with which headers; nothing on any failure.
struct ProbedAddress {
  url::Url address{};
  http::HeaderList headers{};
};
asio::awaitable<std::optional<ProbedAddress>> probe_final_address(const DownloadOptions& options, url::Url address,
                                                                  http::HeaderList headers, std::uint64_t size,
                                                                  std::shared_ptr<DownloadClient> client,
                                                                  rt::CancelToken token);

}  // namespace download
