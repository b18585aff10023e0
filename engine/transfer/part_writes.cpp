// Received bytes into the part file: positioned writes on the runtime's blocking pool, one write
// in flight per connection, so no runtime thread waits for the disk. A download's writes go through
// one lane of the pool: one thread at a time holds the file's lock, and a lane that is still busy
// takes the next write without waking another thread. Ranged HTTP answers are written by the client
// instead (part_file_writer).
#include "engine/transfer/internal/part_writes.h"

#include "engine/ftp/internal/ftp_leg.h"
#include "engine/transfer/internal/transfer_context.h"
#include "engine/sites/response_inspect.h"
#include "engine/http/send_request.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>

namespace download {
namespace {

// A write job that throws is a broken invariant, not a download error.
asio::awaitable<std::error_code> write_job(rt::Runtime& runtime, DownloadShared& shared, PartFileRef part,
                                           std::uint64_t offset, std::shared_ptr<const std::string> data) {
  auto job = [part, offset, data]() -> std::error_code {
    try {
      const std::error_code failed = part->write_at(offset, *data);
      if (!failed) part->start_write_back(offset, data->size());
      return failed;
    } catch (...) {
      std::fputs("writer panicked\n", stderr);
      std::abort();
    }
  };
  if (shared.write_lane == nullptr) shared.write_lane = runtime.make_blocking_lane();
  co_return co_await rt::run_blocking_on(shared.write_lane, std::move(job));
}

std::optional<std::uint64_t> expected_length(const Answer& answer) {
  if (answer.status() == 204) return std::nullopt;
  return http::content_length(answer.headers());
}

asio::awaitable<Result<std::uint64_t>> copy_into_file(rt::Runtime& runtime, BodyRef body,
                                                      std::optional<std::uint64_t> expected, PartFileRef part,
                                                      std::shared_ptr<DownloadShared> shared, limiter::Limiter* global,
                                                      rt::CancelToken token) {
  set_connection_receiving(*shared, 0);
  std::uint64_t written = 0;
  // Two buffers go back and forth: the body's bytes come into one while the other is written.
  std::string incoming;
  const auto data = std::make_shared<std::string>();
  for (;;) {
    auto chunk = co_await next_body_chunk(body, incoming, token);
    if (!chunk) co_return std::unexpected(chunk.error());
    if (!*chunk) break;
    const std::uint64_t n = incoming.size();
    if (!co_await limiter::throttle_both(shared->limiter, global, n, token)) {
      co_return std::unexpected(DownloadError(DownloadError::Cancelled{}));
    }
    data->swap(incoming);
    const std::error_code failed = co_await write_job(runtime, *shared, part, written, data);
    if (failed) co_return std::unexpected(disk::error_from_io(failed, "write", part->path()));
    data->clear();
    written += n;
    set_downloaded(*shared, written);
  }
  if (expected && *expected != written) co_return std::unexpected(DownloadError(DownloadError::ShortBody{}));
  set_connection_idle(*shared, 0);
  co_return written;
}

}  // namespace

asio::awaitable<Result<std::uint64_t>> receive_into_file(rt::Runtime& runtime, Answer& answer, PartFileRef part,
                                                         std::shared_ptr<DownloadShared> shared,
                                                         limiter::Limiter* global, rt::CancelToken token) {
  co_return co_await copy_into_file(runtime, &answer, expected_length(answer), std::move(part), std::move(shared),
                                    global, std::move(token));
}

asio::awaitable<Result<std::uint64_t>> receive_into_file(rt::Runtime& runtime, ftp::Transfer& stream,
                                                         std::optional<std::uint64_t> expected, PartFileRef part,
                                                         std::shared_ptr<DownloadShared> shared,
                                                         limiter::Limiter* global, rt::CancelToken token) {
  co_return co_await copy_into_file(runtime, &stream, expected, std::move(part), std::move(shared), global,
                                    std::move(token));
}

asio::awaitable<Result<FlushResult>> flush_buffer(TransferContext& context, std::uint64_t& position,
                                                  const std::shared_ptr<std::string>& buffer, std::uint32_t number) {
  const std::uint64_t n = buffer->size();
  if (n > 0) {
    const std::error_code failed = co_await write_job(*context.runtime, *context.shared, context.part, position, buffer);
    context.shared->in_flight -= n;
    if (failed) co_return std::unexpected(disk::error_from_io(failed, "write", context.part->path()));
    buffer->clear();  // its room serves the next bytes
  }
  co_return commit_written(context, position, n, number);
}

FlushResult commit_written(TransferContext& context, std::uint64_t& position, std::uint64_t n, std::uint32_t number) {
  position += n;
  if (!context.shared->planner) throw std::logic_error("planner exists while workers run");
  const planner::Committed committed = context.shared->planner->commit(number, position);
  add_connection_bytes(*context.shared, number, n);  // publishes the moved cursor in time
  return FlushResult{committed.finished, committed.cursor};
}

http::Response::BodyWrite part_file_writer(PartFileRef part) {
  return [part = std::move(part)](std::uint64_t offset, std::string_view bytes) {
    const std::error_code failed = part->write_at(offset, bytes);
    if (!failed) part->start_write_back(offset, bytes.size());
    return failed;
  };
}

}  // namespace download
