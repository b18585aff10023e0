#pragma once
// The record one segmented transfer shares between its connection workers, the part-file writes,
// the supervision and the state saver, and the helpers every step of a download's task tree uses.
// All of them run on the download's strand, so its members need no locks; the re-probe gate keeps
// a second re-probe waiting while one is out on the network.

#include "core/cancel_token.h"
#include "core/runtime.h"
#include "core/sync.h"
#include "core/url.h"
#include "engine/download.h"
#include "engine/transfer/answer_checks.h"
#include "engine/transfer/connection_speeds.h"
#include "engine/http/download_client.h"
#include "engine/http/http_header.h"
#include "engine/files/part_file.h"
#include "engine/transfer/internal/download_shared.h"

#include <asio/awaitable.hpp>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>

namespace ftp {
class Transfer;
}

namespace download {

struct FtpLeg;  // engine/ftp/internal/ftp_leg.h

// What a connection reads from: an HTTP answer or an FTP data stream.
using BodyRef = std::variant<Answer*, ftp::Transfer*>;

// Connections a download may use at most, and the receive buffer of one connection.
inline constexpr std::uint32_t kMaxConnections = 128;
inline constexpr std::size_t kReceiveBuffer = 262'144;
// A segment of at most kSmallSegment bytes is written in kSmallWrite pieces: its buffer is used
// again for each piece instead of growing into fresh memory that is touched once.
inline constexpr std::uint64_t kSmallSegment = 4 * 1'048'576;
inline constexpr std::size_t kSmallWrite = 65'536;
inline constexpr std::uint64_t kAllBuffersLimit = 268'435'456;
inline constexpr std::uint64_t kBytesPerConnection = 65'536;
inline constexpr std::uint64_t kVerifyLength = 64;
// The least a speed limit's wait counts at a time of bytes the client wrote.
inline constexpr std::uint64_t kLimitedPieceMin = 4096;
inline constexpr std::chrono::seconds kReprobeSpacing{120};
// How long a connection that could not reach the server watches the others before it takes the
// refusal for a limit of the server (they go on receiving) or for an outage (they stop too).
inline constexpr std::chrono::milliseconds kOutageWatch{1500};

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

  CurrentRequest request{};

  std::atomic<std::uint8_t> ranges_state{kRangesUndecided};
  bool ranges_accepted = false;
  // The part file holds bytes of an earlier run: before a 206 of this run, a whole answer to a
  // range request is a changed file when it offers ranges and its validators differ, else a
  // server that cannot resume.
  bool resumed = false;
  bool post_answered_whole = false;
  bool page_target = false;  // the target itself is a web page: answers are not tested for one
  std::shared_ptr<FtpLeg> ftp{};  // FTP downloads only: segments are fetched over FTP
  // Where the whole answer to a range request waits when it showed that the server sends no parts
  // and no connection carries the file on: the caller receives the file from it instead of asking
  // for it once more. Without a slot such an answer is dropped.
  std::shared_ptr<std::optional<Answer>> whole_answer{};
  rt::Notify start_more;     // a ranged answer came; more connections may start
  // With a first answer that connection 0 carries on: when it came, and how long a new connection
  // waits for its first byte (the first request's time, twice, at least 20 ms).
  std::chrono::steady_clock::time_point answered_at{};
  std::chrono::steady_clock::duration new_connection_time{};
  // While connection 0 waits for more of the first answer: since when.
  std::optional<std::chrono::steady_clock::time_point> first_answer_waiting{};
  // The token of each connection's current segment read: cancelled when another connection takes
  // over the rest of that segment, so the owner writes what it holds and lets it go.
  std::map<std::uint32_t, rt::CancelToken> segment_reads{};
  // The steady speed of each connection, against which the slow-connection test measures.
  ConnectionSpeeds speeds{};

  // The failed attempts of each connection so far: a connection whose count stayed the same has
  // kept its attempt going meanwhile.
  std::map<std::uint32_t, std::uint64_t> failed_attempts{};

  AsyncGate reprobe_gate;
  std::optional<std::chrono::steady_clock::time_point> last_reprobe{};  // while holding reprobe_gate
};

using ContextRef = std::shared_ptr<TransferContext>;

// A context for one transfer of the part file: what every transfer sets, the workers' token a child
// of the download's, a fresh redirect set. Callers add the client, the request and what the first
// answer taught. The options are the context's own: a caller done with them moves them in.
[[nodiscard]] ContextRef new_transfer_context(rt::Runtime& runtime, DownloadOptions options,
                                              std::shared_ptr<DownloadShared> shared,
                                              const rt::CancelToken& download_token, PartFileRef part,
                                              std::filesystem::path target, std::uint64_t size);

// A copy of the request the workers send now.
[[nodiscard]] CurrentRequest current_request(TransferContext& context);
// The connection count the options allow: 0 counts as 1, at most 128.
[[nodiscard]] std::uint32_t connection_option(const DownloadOptions& options);
// Sets the ranges state when undecided and shows the state that stands in the progress record;
// gives the earlier state.
std::uint8_t note_ranges(TransferContext& context, bool served);
// "Connection {n}: " with n counted from 1.
[[nodiscard]] std::string connection_prefix(std::uint32_t number);
// The host of an address as text; empty when it has none.
[[nodiscard]] std::string host_of(const url::Url& address);

}  // namespace download
