/*
 * Runs the FTP steps of a download as coroutines: log in, learn the file's facts, open a data
 * stream, and end a transfer. A session is owned by the step's own frame until it moves into a
 * Transfer or into the target's idle pool, so an early return drops it. open_stream takes sessions
 * back out of that pool, and must first read any final reply still owed on them. Probing, opening
 * and settling each run under a time limit inside a race with the cancellation token.
 */
#include "engine/ftp/steps.h"

#include "engine/ftp/connect.h"
#include "engine/ftp/session_pool.h"
#include "engine/ftp/internal/ftp_waits.h"

#include <algorithm>
#include <chrono>
#include <utility>

namespace ftp {
namespace {

using download::DownloadError;
using download::Result;

// One limit spans the whole probe, however many commands it sends. The work holds references to
// the connection and target, so both must outlive the await.
asio::awaitable<Result<FileFacts>> probe_in_time(FtpConnection& connection, FtpTarget& target, rt::CancelToken token) {
  co_return co_await unless_cancelled(token, with_time_limit(target.read_timeout, probe_file(connection, target)));
}

// The limit covers the opening only; reading the body afterwards is not bounded by it.
asio::awaitable<Result<DataStream>> open_in_time(FtpConnection& connection, const FtpTarget& target,
                                                 std::uint64_t offset, rt::CancelToken token) {
  co_return co_await unless_cancelled(token,
                                      with_time_limit(target.read_timeout, open_at(connection, target.path, offset)));
}

// A transfer dropped unread on a parked session still owes its final reply. Healthy servers send it
// at once; some (pure-ftpd) send it with a preliminary code, which the client keeps waiting past.
// Longer than this and a fresh log-in is cheaper than the wait.
constexpr std::chrono::milliseconds kSettleLimit{2'000};

// A final reply that reports an error still settles the session: the server has answered, so the
// next reply belongs to the next command. Any other failure leaves the connection unusable.
asio::awaitable<Result<void>> read_owed_reply(FtpConnection& connection) {
  auto reply = co_await connection.finish_transfer();
  if (!reply && reply.error().kind != ClientError::Kind::Reply) {
    co_return std::unexpected(error_to_download_error(reply.error(), download::NetKind::Lost));
  }
  co_return Result<void>{};
}

// Whether the parked session is ready for a command; Cancelled when the token fires first.
asio::awaitable<Result<void>> settle(FtpConnection& connection, const FtpTarget& target, rt::CancelToken token) {
  if (!connection.transfer_open()) co_return Result<void>{};
  // The shorter bound wins: a read time-out of 30 s waits 2 s here, one of 1 s waits 1 s.
  const auto limit = std::min(target.read_timeout, kSettleLimit);
  co_return co_await unless_cancelled(token, with_time_limit(limit, read_owed_reply(connection)));
}

// Tells a refusal that a new session would meet again from one worth another try: 550 is
// permanent, 450 is not, and an error without a reply code, such as a time-out, is not either.
bool permanent_refusal(const DownloadError& error) {
  const auto* reply = error.get_if<DownloadError::FtpReply>();
  return reply && reply->code >= 500;
}

}  // namespace

asio::awaitable<Result<Opened>> connect_and_open(rt::Runtime& runtime, std::shared_ptr<FtpTarget> target,
                                                 rt::CancelToken token) {
  auto connection = co_await connect(runtime, *target, token);
  if (!connection) co_return std::unexpected(connection.error());
  auto facts = co_await probe_in_time(*connection, *target, token);
  if (!facts) co_return std::unexpected(facts.error());
  auto stream = co_await open_in_time(*connection, *target, 0, token);
  if (!stream) co_return std::unexpected(stream.error());
  // Copied before the connection is moved into the transfer on the next line.
  Reply greeting = connection->greeting();
  Transfer transfer(target, std::move(*connection), std::move(*stream), 0);
  co_return Opened{std::move(*facts), std::move(transfer), std::move(greeting)};
}

asio::awaitable<Result<FileFacts>> probe_and_park(rt::Runtime& runtime, std::shared_ptr<FtpTarget> target,
                                                  rt::CancelToken token) {
  auto connection = co_await connect(runtime, *target, token);
  if (!connection) co_return std::unexpected(connection.error());
  auto facts = co_await probe_in_time(*connection, *target, token);
  if (!facts) co_return std::unexpected(facts.error());
  // Parked only after a good probe, so a session whose probe failed or was cut short never reaches
  // the pool. The facts are returned even when a full pool closes the session.
  record_entry(*target, std::move(*connection));
  co_return std::move(*facts);
}

asio::awaitable<Result<OpenedStream>> open_stream(rt::Runtime& runtime, std::shared_ptr<FtpTarget> target,
                                                  std::optional<std::uint64_t> size, std::uint64_t offset,
                                                  rt::CancelToken token) {
  std::optional<std::uint64_t> remaining;
  // The comparison keeps the unsigned subtraction from wrapping: size 100 gives 60 at offset 40
  // and 0 at offset 150. An unknown size leaves this empty.
  if (size) remaining = offset > *size ? 0 : *size - offset;
  // Taking the entry removes it from the pool, so no other worker can send commands on it. Only
  // one parked session is tried; leaving this block drops a failed one before the new log-in
  // starts.
  if (std::optional<FtpConnection> parked = take_entry(*target)) {
    auto settled = co_await settle(*parked, *target, token);
    if (settled) {
      auto stream = co_await open_in_time(*parked, *target, offset, token);
      if (stream) {
        Transfer transfer(target, std::move(*parked), std::move(*stream), offset);
        co_return OpenedStream{std::move(transfer), remaining};
      }
      // Cancellation must not lead to another connection, and a permanent refusal would only be
      // repeated after a new log-in.
      if (stream.error().is<DownloadError::Cancelled>() || permanent_refusal(stream.error())) {
        co_return std::unexpected(stream.error());
      }
    } else if (settled.error().is<DownloadError::Cancelled>()) {
      co_return std::unexpected(settled.error());
    }
    // The parked session went stale (closed by the server, timed out): connect anew once.
  }
  auto connection = co_await connect(runtime, *target, token);
  if (!connection) co_return std::unexpected(connection.error());
  auto stream = co_await open_in_time(*connection, *target, offset, token);
  if (!stream) co_return std::unexpected(stream.error());
  Transfer transfer(target, std::move(*connection), std::move(*stream), offset);
  co_return OpenedStream{std::move(transfer), remaining};
}

}  // namespace ftp

namespace download {

// The transfer is taken by value so that this coroutine's frame keeps it alive until finish is
// done.
asio::awaitable<void> finish_body(ftp::Transfer body, bool read_to_end, rt::CancelToken token) {
  co_await body.finish(read_to_end, token);
}

}  // namespace download
