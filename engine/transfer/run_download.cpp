/*
 * Wraps a new or a resumed download in a spawned task and gives the caller a handle to it. Both
 * kinds of task take the same path: wait for a turn, run the transfer, give the turn back, publish
 * the outcome, then call on_end. Task and handle meet in the DownloadShared, where progress and
 * the speed limit live, and in the token, which carries a cancel to the task. A failed download is
 * an ordinary result value that passes through the join; a task that itself broke off is told
 * apart there.
 */
#include "engine/transfer/internal/run_download.h"

#include "core/runtime.h"
#include "engine/ftp/ftp_download.h"
#include "engine/files/state.h"
#include "engine/files/state_load.h"
#include "engine/transfer/internal/download_shared.h"
#include "engine/download.h"
#include "engine/transfer/scheme_table.h"
#include "engine/transfer/internal/http_download.h"
#include "engine/transfer/internal/resume_task.h"

#include <stdexcept>
#include <system_error>

namespace download {
namespace {

// Copies, for callers that still need the outcome afterwards; the overload below moves out of one
// at its last use.
Result<std::filesystem::path> as_path_outcome(const Result<Completion>& outcome) {
  if (!outcome) return std::unexpected(outcome.error());
  return outcome->path;
}

Result<std::filesystem::path> as_path_outcome(Result<Completion>&& outcome) {
  if (!outcome) return std::unexpected(std::move(outcome.error()));
  return std::move(outcome->path);
}

// The outcome published, then the owner told.
void report_and_tell(DownloadShared& shared, const Result<Completion>& outcome,
                     const std::shared_ptr<std::function<void()>>& on_end) {
  // Published first, so a callback that takes a snapshot finds the final state.
  report_outcome(shared, outcome);
  if (on_end && *on_end) (*on_end)();
}

asio::awaitable<Result<std::filesystem::path>> run_new_download(rt::Runtime& runtime, DownloadRequest request,
                                                                DownloadOptions options,
                                                                std::shared_ptr<DownloadShared> shared,
                                                                rt::CancelToken token,
                                                                std::optional<KeptAnswer> kept) {
  // Starts as Cancelled, which is what gets reported when no turn comes.
  Result<Completion> outcome = std::unexpected(DownloadError(DownloadError::Cancelled{}));
  // Copied out now because options is moved into the transfer below, while the callback is due
  // after it.
  const auto on_end = options.on_end;
  // Waiting for its turn, the download shows its first connection connecting.
  touch_connection(*shared, 0);
  auto turn = co_await first_turn(options.connection_budget, token);
  if (!turn) {
    report_and_tell(*shared, outcome, on_end);
    co_return as_path_outcome(outcome);
  }
  shared->turn = std::move(*turn);
  // Not read again, but held in this scope: it is released when the coroutine ends, after the turn
  // is given back and on_end has run.
  const auto left = shared->turn.take_left();
  // A scheme outside the table goes the HTTP road, whose client refuses it with its own error.
  switch (transfer_for(request.address.scheme()).value_or(TransferKind::Http)) {
    // A kept answer has no use here: it stays in this coroutine's frame and goes with it.
    case TransferKind::Ftp:
      outcome = co_await ftp_download(runtime, std::move(request), std::move(options), shared, token);
      break;
    case TransferKind::Http:
      outcome = co_await http_download(runtime, std::move(request), std::move(options), std::move(kept), shared, token);
      break;
  }
  // Before the report, so on_end already runs with the turn returned.
  shared->turn.give_back();
  report_and_tell(*shared, outcome, on_end);
  co_return as_path_outcome(std::move(outcome));
}

// The counterpart of run_new_download for a loaded record. The scheme is not looked up here, as
// resume_download picks FTP or HTTP itself from the record's final address.
asio::awaitable<Result<std::filesystem::path>> resume_task(rt::Runtime& runtime, std::shared_ptr<DownloadShared> shared,
                                                           DownloadOptions options, state::ResumeState record,
                                                           std::filesystem::path state_path, http::HeaderList headers,
                                                           rt::CancelToken token) {
  const auto on_end = options.on_end;
  auto turn = co_await first_turn(options.connection_budget, token);
  if (!turn) {
    const Result<Completion> cancelled = std::unexpected(DownloadError(DownloadError::Cancelled{}));
    report_and_tell(*shared, cancelled, on_end);
    co_return as_path_outcome(cancelled);
  }
  shared->turn = std::move(*turn);
  const auto left = shared->turn.take_left();
  Result<Completion> outcome = co_await resume_download(runtime, shared, std::move(options), std::move(record),
                                                        std::move(state_path), std::move(headers), token);
  // A resume that reaches its finishing step has given the turn back by then; this covers the
  // earlier returns, such as a locked part file or a bad state.
  shared->turn.give_back();
  report_and_tell(*shared, outcome, on_end);
  co_return as_path_outcome(std::move(outcome));
}

}  // namespace

DownloadHandle start(rt::Runtime& runtime, DownloadRequest request, DownloadOptions options) {
  return start(runtime, std::move(request), std::move(options), std::nullopt);
}

DownloadHandle start(rt::Runtime& runtime, DownloadRequest request, DownloadOptions options,
                     std::optional<KeptAnswer> kept) {
  auto download = std::make_shared<Download>(request.address, runtime.make_strand());
  // The captures are moved into the coroutine's by-value parameters, so its frame owns them once
  // the lambda has returned. The runtime is captured by reference and must outlive the task.
  download->task = rt::spawn_on(download->shared->owner, [&runtime, request = std::move(request), options = std::move(options),
                                       kept = std::move(kept), shared = download->shared,
                                       token = download->token]() mutable {
    return run_new_download(runtime, std::move(request), std::move(options), shared, token, std::move(kept));
  });
  return DownloadHandle{std::move(download)};
}

Result<DownloadHandle> resume_from_state_file(rt::Runtime& runtime, const std::filesystem::path& state_path,
                                              http::HeaderList headers, DownloadOptions options) {
  const auto folder = state_path.parent_path();
  std::error_code ec;
  // A bare file name has an empty parent path and skips this check. Asked before loading, so a
  // folder that is gone is not reported as a bad state file.
  if (!folder.empty() && !std::filesystem::exists(folder, ec)) {
    return std::unexpected(DownloadError(DownloadError::DestinationUnavailable{folder}));
  }
  auto record = state::load(state_path);
  // Returned before any task exists: there is no handle to join, and on_end is not called.
  if (!record) return std::unexpected(DownloadError(DownloadError::BadState{state::load_error_text(record.error())}));
  auto download = std::make_shared<Download>(record->url, runtime.make_strand());
  // state_path is captured by copy, since the caller's reference may be gone when the task runs.
  download->task = rt::spawn_on(download->shared->owner, [&runtime, shared = download->shared, options = std::move(options),
                                       record = std::move(*record), state_path, headers = std::move(headers),
                                       token = download->token]() mutable {
    return resume_task(runtime, shared, std::move(options), std::move(record), std::move(state_path),
                       std::move(headers), token);
  });
  return DownloadHandle{std::move(download)};
}

DownloadProgress snapshot(const DownloadHandle& handle) { return snapshot(*handle.download->shared); }

SharedProgress shared_snapshot(const DownloadHandle& handle) {
  auto& shared = *handle.download->shared;
  SharedProgress out{.progress = shared.published_shared(), .server = std::nullopt};
  // Empty until a server state has been set on the download; the local pointer keeps it alive
  // while it is read.
  if (auto s = shared.server()) out.server = s->snapshot();
  return out;
}

std::uint64_t publications(const DownloadHandle& handle) { return handle.download->shared->publications(); }

void cancel(const DownloadHandle& handle) { handle.download->token.cancel(); }

void set_speed_limit(const DownloadHandle& handle, std::optional<std::uint64_t> bytes_per_second) {
  handle.download->shared->limiter.set_rate(bytes_per_second);
}

std::optional<std::uint64_t> speed_limit(const DownloadHandle& handle) {
  const std::uint64_t rate = handle.download->shared->limiter.rate();
  // The limiter's 0 means no limit, so callers get nullopt and never a rate of 0.
  if (rate == 0) return std::nullopt;
  return rate;
}

namespace {

// Two layers: the outer one tells how the task ended, the inner one how the download did. A
// checksum mismatch, for example, arrives as a joined value and is returned as it is.
Result<std::filesystem::path> unwrap_join(std::expected<Result<std::filesystem::path>, rt::JoinError> joined) {
  if (joined) return std::move(*joined);
  if (joined.error().kind == rt::JoinError::Kind::Aborted) {
    return std::unexpected(DownloadError(DownloadError::Cancelled{}));
  }
  // Neither a result nor an abort: the task broke off unexpectedly, which no DownloadError
  // describes.
  throw std::runtime_error(joined.error().message);
}

}  // namespace

asio::awaitable<Result<std::filesystem::path>> join(const DownloadHandle& handle) {
  co_return unwrap_join(co_await handle.download->task.join());
}

Result<std::filesystem::path> join_blocking(const DownloadHandle& handle) {
  return unwrap_join(handle.download->task.join_blocking());
}

// Waits without giving the outcome; the path or error still comes from a join.
asio::awaitable<void> ended(const DownloadHandle& handle) { co_await handle.download->task.finished(); }

void report_outcome(DownloadShared& shared, const Result<Completion>& outcome) {
  record_outcome(shared, as_path_outcome(outcome));
}

}  // namespace download
