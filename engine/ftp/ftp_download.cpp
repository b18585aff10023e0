/*
 * Runs an FTP download from address to finished file. connect_with_retries opens the file at
 * offset 0 and learns its facts, then the part file is created, and the size decides the path. A
 * known size goes to the segmented transfer, which takes over the open stream as connection 0; an
 * unknown size goes to one_stream. If the segmented transfer reports NoRanges, one_stream fetches
 * the file from the start instead. Both paths end in finish_download, and DownloadShared carries
 * the messages, planner and progress throughout.
 */
#include "engine/ftp/ftp_download.h"

#include "core/runtime.h"
#include "engine/ftp/greeting_lines.h"
#include "engine/ftp/steps.h"
#include "engine/ftp/target.h"
#include "engine/ftp/internal/ftp_leg.h"
#include "engine/transfer/internal/transfer_context.h"
#include "engine/files/naming.h"
#include "engine/files/naming_disposition.h"
#include "engine/transfer/internal/download_shared.h"
#include "engine/transfer/failure_meaning.h"
#include "engine/transfer/internal/http_download.h"
#include "engine/transfer/internal/part_writes.h"
#include "engine/transfer/internal/state_saver.h"

#include <algorithm>
#include <chrono>
#include <utility>

namespace download {
namespace {

using Clock = std::chrono::steady_clock;

// Floor for the steal delay, which would otherwise shrink to almost nothing with a server that
// answers very quickly.
constexpr std::chrono::milliseconds kLeastStealAfter{20};

// What a successful connect hands on. `took` covers the successful attempt alone, not failed
// attempts or the waits between them.
struct Connected {
  ftp::FileFacts facts;
  ftp::Transfer transfer;
  ftp::Reply greeting;
  Clock::duration took{};
};

DownloadError cancelled() { return DownloadError::Cancelled{}; }

// Connects and opens the file from offset 0, retrying as the options allow; connection 1 of the
// table shows the attempts.
asio::awaitable<Result<Connected>> connect_with_retries(rt::Runtime& runtime, std::shared_ptr<ftp::FtpTarget> target,
                                                        const DownloadOptions& options, DownloadShared& shared,
                                                        rt::CancelToken token) {
  std::uint32_t attempts = 0;
  for (;;) {
    // Taken anew in each round, so that retries don't inflate `took` and with it the steal delay.
    const auto started = Clock::now();
    auto opened = co_await ftp::connect_and_open(runtime, target, token);
    if (opened) {
      const auto took = Clock::now() - started;
      co_return Connected{std::move(opened->facts), std::move(opened->transfer), std::move(opened->greeting), took};
    }
    const DownloadError error = opened.error();
    const auto meaning = failure_meaning(error, FailureSite::FirstRequest);
    if (meaning.action != FailureAction::Retry) co_return std::unexpected(error);
    // The count is raised first, so the first failure passes 1. No value means no further retry,
    // and the caller then gets the error of the last attempt.
    const auto wait = next_retry_wait(options.retry_delay, ++attempts, options.max_retries, meaning.server_wait);
    if (!wait) co_return std::unexpected(error);
    push_message(shared, connection_prefix(0) + display_error(error) + "; retrying");
    set_connection_retrying(shared, 0, error);
    // A zero wait retries at once; a sleep that returns false ends the download as cancelled.
    if (wait->count() > 0 && !co_await rt::sleep_for(*wait, token)) co_return std::unexpected(cancelled());
  }
}

// The file as one stream from offset 0, as connection 1: `stream` when given, else a fresh one.
// A stream that fails for a reason worth retrying (426 after the data, a lost connection) is
// asked for again from the start, as the options allow.
asio::awaitable<Result<std::uint64_t>> one_stream(rt::Runtime& runtime, std::shared_ptr<ftp::FtpTarget> target,
                                                  std::optional<ftp::Transfer> stream,
                                                  std::optional<std::uint64_t> size, PartFileRef part,
                                                  std::shared_ptr<DownloadShared> shared,
                                                  const DownloadOptions& options, rt::CancelToken token) {
  // Starts from zero: retries already spent in connect_with_retries don't count here.
  std::uint32_t failures = 0;
  for (;;) {
    std::optional<DownloadError> error;
    // A stream passed in is used in the first round. Later rounds find `stream` empty and open a
    // new one at offset 0.
    if (!stream) {
      auto opened = co_await ftp::open_stream(runtime, target, size, 0, token);
      if (opened) {
        stream.emplace(std::move(opened->transfer));
      } else {
        error = opened.error();
      }
    }
    if (stream) {
      auto written = co_await receive_into_file(runtime, *stream, size, part, shared, options.global_limiter.get(),
                                                token);
      // Runs after failure as well as success, and is told which it was.
      co_await finish_body(std::move(*stream), written.has_value(), token);
      // A moved-from optional still counts as holding a value; without the reset the next round
      // would read from the spent transfer instead of opening a new one.
      stream.reset();
      if (written) co_return *written;
      error = written.error();
    }
    // `error` is set by now: either the open failed or receive_into_file did, since success has
    // already returned.
    const auto meaning = failure_meaning(*error, FailureSite::FirstRequest);
    if (meaning.action != FailureAction::Retry) co_return std::unexpected(*error);
    const auto wait = next_retry_wait(options.retry_delay, ++failures, options.max_retries, meaning.server_wait);
    if (!wait) co_return std::unexpected(*error);
    push_message(*shared, connection_prefix(0) + display_error(*error) + "; retrying");
    set_connection_retrying(*shared, 0, *error);
    if (wait->count() > 0 && !co_await rt::sleep_for(*wait, token)) co_return std::unexpected(cancelled());
  }
}

}  // namespace

asio::awaitable<Result<Completion>> ftp_download(rt::Runtime& runtime, DownloadRequest request,
                                                 DownloadOptions options, std::shared_ptr<DownloadShared> shared,
                                                 rt::CancelToken token) {
  shared->limiter.set_rate(options.speed_limit);
  auto parsed = ftp::parse_address(request.address, request.headers, options);
  if (!parsed) co_return std::unexpected(parsed.error());
  std::shared_ptr<ftp::FtpTarget> target = std::move(*parsed);
  // The progress window's server line reads the download's record.
  if (!shared->server()) shared->set_server(target->server);
  // Makes the target use the shared server record, whether it was there before or was set just
  // above.
  target->server = shared->server();
  touch_connection(*shared, 0);

  auto connected = co_await connect_with_retries(runtime, target, options, *shared, token);
  if (!connected) co_return std::unexpected(connected.error());
  const ftp::FileFacts facts = connected->facts;
  std::optional<ftp::Transfer> first(std::move(connected->transfer));

  // Twice the time one connect and open took, but at least the floor: 150 ms gives 300 ms, while 4
  // ms gives 8 and is raised to 20.
  const auto steal_after =
      std::max(std::chrono::duration_cast<std::chrono::milliseconds>(connected->took * 2), kLeastStealAfter);
  const std::string host = request.address.host().empty() ? "?" : std::string(request.address.host());
  const std::string kind = request.address.scheme() == "ftp" ? "FTP" : "FTPS";
  // The server's own words, as an HTTP download shows the server's status line.
  for (const std::string& line : ftp::greeting_lines(connected->greeting)) push_message(*shared, host + ": " + line);
  push_message(*shared, "Connected to " + host + " (" + kind + "), size " +
                            (facts.size ? size_text(*facts.size) : std::string("unknown")));
  state::Validators validators;
  // Stored as the HTTP date string, because check_ftp_resume compares that exact text with the
  // server's later answer. It is recorded even when keep_server_time is off.
  if (facts.modified) validators.last_modified = facts.modified->http_date;
  std::optional<std::chrono::system_clock::time_point> file_time;
  if (options.keep_server_time && facts.modified) file_time = facts.modified->time;

  const std::string first_name = naming::name_from_url(std::nullopt, request.address);
  PartFileEnv part_env;
  part_env.found_free = request.found_free;
  part_env.claim = std::move(request.claim);
  part_env.held_names = std::move(request.held_names);
  auto prepared = co_await create_part_file(runtime, request.target, first_name, facts.size, options, std::move(part_env));
  if (!prepared) co_return std::unexpected(prepared.error());
  const std::filesystem::path path = prepared->target;
  // Lives in the coroutine's frame, so it is held until the download returns, through
  // finish_download.
  naming::NameGuard guard = std::move(prepared->guard);
  PartFileRef part = std::move(prepared->file);
  // Without a size there is no state file, so nothing to resume from.
  publish_probe_result(*shared, path.string(), facts.size,
                       facts.restart && facts.size ? ResumeCapability::Yes
                       : facts.size                ? ResumeCapability::Unknown
                                                   : ResumeCapability::No);

  std::uint64_t received = 0;
  // Without a size there is nothing to divide into segments, so the single stream is the only
  // path.
  bool one = !facts.size.has_value();
  if (facts.size) {
    const std::uint64_t size = *facts.size;
    {
      // A min_split of 0 is raised to 1.
      shared->planner = planner::Planner::single(size, std::max<std::uint64_t>(options.min_split, 1));
      shared->planner->set_steal_after(steal_after);
      // Connection 0 reads on from the stream opened above, so it starts with the first segment.
      (void)shared->planner->next_work(0, std::nullopt);
      shared->publish();
    }
    state::ResumeState record;
    record.url = request.address.without_fragment();
    record.final_url = record.url;
    record.dest = path;
    record.size = size;
    record.validators = validators;
    record.checksum = options.checksum;

    // This function keeps its own reference to the leg, so it can drop an unused first stream
    // after the transfer.
    auto leg = std::make_shared<FtpLeg>(target);
    leg->first = std::move(first);
    // Leaves `first` truly empty after the move, so that the fall-back to one_stream opens a fresh
    // stream rather than using a moved-from one.
    first.reset();
    auto context = new_transfer_context(runtime, options, shared, token, part, path, size);
    context->validators.validators = validators;
    context->request = CurrentRequest{request.address, request.headers, nullptr, 0};
    // Starts from what the server said about restarts; open_ftp_segment notes the real answer once
    // a segment begins past offset 0.
    context->ranges_accepted = facts.restart;
    context->ftp = leg;

    auto transferred = co_await transfer_with_saver(std::nullopt, std::move(record), std::move(context));
    {
      // A first stream nobody took (no segment to fetch) goes with its session.
      std::lock_guard lock(leg->first_lock);
      // take_first_stream empties the same field under this lock. Leaving the stream here would
      // keep its session open for as long as the leg lives.
      leg->first.reset();
    }
    if (transferred) {
      received = size;
    } else if (transferred.error().is<DownloadError::NoRanges>()) {
      // Reached when the server refuses to start past offset 0, for example with code 502. The
      // planner goes and the progress is marked as not resumable before the same part file is used
      // for a single stream.
      one = true;
      shared->planner.reset();
      shared->progress.resumable = ResumeCapability::No;
      shared->publish();
    } else {
      // Returning here skips finish_download, so the part file doesn't get its final name.
      co_return std::unexpected(transferred.error());
    }
  }
  if (one) {
    // `first` holds a stream only when the size is unknown; after NoRanges it is empty and
    // one_stream opens its own.
    auto written = co_await one_stream(runtime, target, std::move(first), facts.size, part, shared, options, token);
    first.reset();
    if (!written) co_return std::unexpected(written.error());
    received = *written;
  }
  co_return co_await finish_download(runtime, *shared, std::move(part), path, received, options.checksum, file_time);
}

}  // namespace download
