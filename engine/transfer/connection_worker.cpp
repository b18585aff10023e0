// One connection of a segmented download: takes segments from the planner, asks for each with a
// ranged request (or continues the first answer), checks the answer, receives the bytes into the
// part file and hands failures to the failure policy.
#include "engine/transfer/internal/connection_worker.h"

#include "core/ascii.h"
#include "engine/ftp/internal/ftp_leg.h"
#include "engine/transfer/hosts_table.h"
#include "engine/transfer/internal/transfer_context.h"
#include "engine/sites/response_inspect.h"
#include "engine/http/send_request.h"
#include "engine/transfer/failure_meaning.h"
#include "engine/transfer/internal/part_writes.h"
#include "engine/transfer/internal/worker_failures.h"

#include <stdexcept>
#include <utility>

namespace download {
namespace {

using Clock = std::chrono::steady_clock;

planner::Planner& table(TransferContext& context) {
  if (!context.shared->planner) throw std::logic_error("planner exists while workers run");
  return *context.shared->planner;
}

bool is_header_value(std::string_view value) {
  for (unsigned char c : value) {
    if ((c < 0x20 && c != '\t') || c == 0x7f) return false;
  }
  return true;
}

// The If-Range value: the entity tag when it came from this host, else the last-modified text.
std::optional<std::string> if_range_value(TransferContext& context, const url::Url& address) {
  const auto& v = context.validators.validators;
  const std::string host(address.host());
  std::optional<std::string> chosen;
  if (v.etag && ((v.etag_host && *v.etag_host == host) || (!v.etag_host && host.empty()))) {
    chosen = v.etag;
  } else if (v.last_modified) {
    chosen = v.last_modified;
  }
  if (chosen && !is_header_value(*chosen)) chosen.reset();
  return chosen;
}

// A ranged request for [start, end) and the checks of its answer.
// `whole` receives the answer that showed that the server sends no parts (NoRanges).
asio::awaitable<Result<Answer>> open_range(TransferContext& context, const CurrentRequest& current,
                                           std::uint64_t start, std::uint64_t end, std::uint32_t number,
                                           std::optional<Answer>& whole) {
  ClientRequest request =
      build_request(*context.client, current.address, current.body, current.headers, context.options.user_agent);
  std::erase_if(request.headers, [](const http::Header& h) { return ascii::iequals(h.name, "range"); });
  request.headers.push_back(http::Header{"Range", "bytes=" + std::to_string(start) + "-" + std::to_string(end - 1)});
  const std::optional<std::string> if_range = if_range_value(context, current.address);
  if (if_range) request.headers.push_back(http::Header{"If-Range", *if_range});
  auto sent = co_await send_or_cancel(context.client, std::move(request), context.workers_token);
  if (!sent) co_return std::unexpected(sent.error());
  Answer answer = std::move(*sent);
  if (auto server = context.shared->server()) server->note_identity(answer.identity());
  const int status = answer.status();
  const auto& headers = answer.headers();
  // A page where the file's bytes belong (a sign-in or error page) ends the attempt. A part labelled
  // as a page is still the file when it is exactly the range asked for, of this file's size, from
  // the version in the part file: busybox httpd labels every part it sends text/html.
  const bool labelled_page = status >= 200 && status <= 299 && !context.page_target && answer_is_html(headers);
  if (labelled_page && status != 206) co_return std::unexpected(DownloadError(DownloadError::GotWebPage{}));
  if (status == 429 || status == 503) {
    co_return std::unexpected(
        DownloadError(DownloadError::Throttled{static_cast<std::uint16_t>(status), retry_after(headers)}));
  }
  if (status >= 429) co_return std::unexpected(DownloadError(DownloadError::Status{static_cast<std::uint16_t>(status)}));
  if (status == 200) {
    std::optional<std::string_view> sent_etag;
    if (if_range && !if_range->empty() && if_range->front() == '"') sent_etag = *if_range;
    if (forgive_changed_etag(context.validators, context.size, sent_etag, headers)) {
      co_return std::unexpected(DownloadError(DownloadError::RangesUnavailable{}));
    }
    const bool same_file = answer_matches_validators(context.validators, context.size, current.address, headers);
    if (context.ranges_state.load() == kRangesServed) {
      if (same_file) co_return std::unexpected(DownloadError(DownloadError::RangesUnavailable{}));
      co_return std::unexpected(DownloadError(DownloadError::FileChanged{}));
    }
    // Bytes of an earlier run on disk, and a server that offers ranges but sends the whole file:
    // its If-Range found that the file has changed since.
    if (context.resumed && !same_file && offers_byte_ranges(headers)) {
      co_return std::unexpected(DownloadError(DownloadError::FileChanged{}));
    }
    note_ranges(context, false);
    whole.emplace(std::move(answer));
    co_return std::unexpected(DownloadError(DownloadError::NoRanges{}));
  }
  if (status == 206) {
    if (labelled_page) {
      const auto range = parse_content_range(headers);
      const bool the_part = range && range->first == start && range->last == end - 1 && range->total == context.size &&
                            carries_saved_validator(context.validators, current.address, headers);
      if (!the_part) co_return std::unexpected(DownloadError(DownloadError::GotWebPage{}));
    }
    note_ranges(context, true);
    context.start_more.notify_one();
    auto range = parse_content_range(headers);
    if (!range) co_return std::unexpected(range.error());
    if (range->first != start || (range->total && *range->total != context.size)) {
      co_return std::unexpected(DownloadError(DownloadError::BadRange{"asked " + std::to_string(start) + "-" +
                                                                      std::to_string(end - 1) + ", got " +
                                                                      std::to_string(range->first) + ".."}));
    }
    const PartJudgement judged = judge_partial_answer(context.validators, current.address, headers);
    if (judged.verdict == PartVerdict::EtagDropped) {
      co_return std::unexpected(DownloadError(DownloadError::RangesUnavailable{}));
    }
    if (judged.verdict == PartVerdict::Changed) {
      push_message(*context.shared, connection_prefix(number) + "the server sent a part of another version of the file (" +
                                        std::string(judged.validator) + " " + judged.answered + ", this download's " +
                                        judged.saved + "); none of it is kept");
      co_return std::unexpected(DownloadError(DownloadError::FileChanged{}));
    }
    co_return answer;
  }
  co_return std::unexpected(DownloadError(status_of(status, headers)));
}

struct Receiver {
  TransferContext& context;
  const SegmentPlan& plan;
  std::uint32_t number;
  ReceiveBuffers& buffers;
  std::shared_ptr<std::string>& buffer = buffers.write;
  std::string& incoming = buffers.incoming;
  std::uint64_t position = 0;
  std::uint64_t received = 0;
  Clock::time_point started{}, last_sample{}, last_write{};
  Clock::duration write_time{};
  std::uint64_t speed = 0;

  [[nodiscard]] Clock::duration receiving_time(Clock::time_point now) const {
    const auto t = now - started - write_time;
    return t.count() < 0 ? Clock::duration{} : t;
  }
  void sample_speed(Clock::time_point now) {
    const double secs = std::chrono::duration<double>(receiving_time(now)).count();
    double value = secs > 0 ? static_cast<double>(received) / secs : 0.0;
    if (value < 0) value = 0;
    speed = value >= 1.8e19 ? UINT64_MAX : static_cast<std::uint64_t>(value);
    set_connection_speed(*context.shared, number, speed);
  }
  // The host's working connections, noted when this one brings its first bytes.
  void note_first_bytes(std::uint64_t accepted) const {
    if (received != 0 || accepted == 0 || !context.options.hosts_table) return;
    hosts::note_working(*context.options.hosts_table, host_of(current_request(context).address),
                        static_cast<std::uint32_t>(table(context).active_count()));
  }
  // Samples the speed every half second; whether the connection is too slow to keep: its steady
  // speed against the steady speeds of the other connections.
  bool sampled_too_slow(Clock::time_point now, const limiter::Limiter* global, std::uint64_t cursor) {
    if (now - last_sample < std::chrono::milliseconds(500)) return false;
    last_sample = now;
    sample_speed(now);
    context.speeds.sample(number, now, received);
    const std::optional<std::uint64_t> steady = context.speeds.current(number);
    if (!steady) return false;
    planner::SlowCheck check{.own_limited = context.shared->limiter.is_limited(),
                             .global_limited = global && global->is_limited(),
                             .split_slow = context.options.split_slow_connections,
                             .others_speed = context.speeds.fastest_other(number)};
    return table(context).is_slow_connection(check, number, *steady, receiving_time(now), cursor);
  }
  asio::awaitable<Result<FlushResult>> write_out() {
    const auto before = Clock::now();
    auto flushed = co_await flush_buffer(context, position, buffer, number);
    last_write = Clock::now();
    write_time += last_write - before;
    co_return flushed;
  }
};

// A segment read's own token, a child of the workers' token, listed under its connection while
// the read lasts.
class SegmentRead {
 public:
  SegmentRead(TransferContext& context, std::uint32_t number)
      : context_(context), number_(number), token_(context.workers_token.child()) {
    context_.segment_reads.insert_or_assign(number_, token_);
  }
  SegmentRead(const SegmentRead&) = delete;
  SegmentRead& operator=(const SegmentRead&) = delete;
  ~SegmentRead() { context_.segment_reads.erase(number_); }
  [[nodiscard]] const rt::CancelToken& token() const { return token_; }

 private:
  TransferContext& context_;
  std::uint32_t number_;
  rt::CancelToken token_;
};

// Ends the segment read of a connection whose rest another connection took over.
void stop_segment_read(TransferContext& context, std::uint32_t number) {
  if (auto found = context.segment_reads.find(number); found != context.segment_reads.end()) found->second.cancel();
}

bool download_limited(TransferContext& context) {
  const limiter::Limiter* global = context.options.global_limiter.get();
  return context.shared->limiter.is_limited() || (global && global->is_limited());
}

// The rest of an answer written into the part file by the client as its bytes come (see
// http::Response::write_body_to): here they are only paced, accepted by the planner and counted.
// The client writes on past the segment's end until the answer stops: another connection's bytes,
// the same as those it writes there, so the file is right either way, and the planner counts them
// for their own connection only.
// How many of `len` bytes are counted at a time: all of them without a limit, else about a
// twentieth of the lower limit's second (at least 4 KiB).
std::uint64_t limited_piece(const limiter::Limiter& own, const limiter::Limiter* global, std::uint64_t len) {
  std::uint64_t rate = own.rate();
  if (global && global->is_limited()) rate = rate == 0 ? global->rate() : std::min(rate, global->rate());
  if (rate == 0) return len;
  return std::clamp<std::uint64_t>(rate / 20, kLimitedPieceMin, std::max(len, kLimitedPieceMin));
}

asio::awaitable<AttemptOutcome> receive_written(Receiver& r, Answer& answer, const SegmentRead& read, bool run_on) {
  TransferContext& context = r.context;
  const SegmentPlan& plan = r.plan;
  limiter::Limiter* global = context.options.global_limiter.get();
  http::Response& response = answer.response();
  // The connection's own buffers are not needed while the client writes: their room goes back.
  std::string().swap(r.incoming);
  std::string().swap(*r.buffer);
  if (const std::error_code failed = response.write_body_to(r.position, part_file_writer(context.part))) {
    co_return disk::error_from_io(failed, "write", context.part->path());
  }
  struct StopWriting {
    http::Response& response;
    ~StopWriting() { response.stop_writing(); }
  } const stop{response};
  const auto stopped = [&]() -> AttemptOutcome {
    if (context.workers_token.is_cancelled()) return DownloadError(DownloadError::Cancelled{});
    // Only this read was stopped: the rest of the segment went to another connection.
    const FlushResult committed = commit_written(context, r.position, 0, r.number);
    if (committed.finished) return AttemptFinished{committed.cursor};
    return AttemptStopped{};
  };
  for (;;) {
    if (plan.first_answer) context.first_answer_waiting = Clock::now();
    auto got = co_await next_written_or_cancel(answer, read.token());
    if (plan.first_answer) context.first_answer_waiting.reset();
    if (!got && got.error().is<DownloadError::Cancelled>()) co_return stopped();
    if (!got) {
      if (const std::error_code failed = response.write_error()) {
        co_return disk::error_from_io(failed, "write", context.part->path());
      }
      co_return got.error();
    }
    const std::uint64_t len = *got;
    if (len == 0) co_return DownloadError(DownloadError::ShortBody{});
    // What the client wrote at once can be many times what a limit lets by in a second: it is
    // counted in small pieces as the limit lets each by, so the count rises steadily instead of
    // jumping after a long wait.
    const std::uint64_t piece = limited_piece(context.shared->limiter, global, len);
    for (std::uint64_t counted = 0; counted < len;) {
      const std::uint64_t n = std::min(piece, len - counted);
      counted += n;
      if (!co_await limiter::throttle_both(context.shared->limiter, global, n, context.workers_token)) {
        co_return stopped();
      }
      const planner::Accepted accepted = table(context).accept(r.number, r.position, n, run_on);
      if (accepted.status == planner::AcceptStatus::NotYours) {
        context.shared->limiter.refund(n);
        if (global) global->refund(n);
        co_return AttemptStopped{};
      }
      if (accepted.bytes < n) {
        context.shared->limiter.refund(n - accepted.bytes);
        if (global) global->refund(n - accepted.bytes);
      }
      r.note_first_bytes(accepted.bytes);
      r.received += accepted.bytes;
      const FlushResult committed = commit_written(context, r.position, accepted.bytes, r.number);
      if (committed.finished) {
        r.sample_speed(Clock::now());
        co_return AttemptFinished{committed.cursor};
      }
      if (r.sampled_too_slow(Clock::now(), global, r.position)) {
        co_return DownloadError(DownloadError::SlowConnection{});
      }
    }
  }
}

}  // namespace

asio::awaitable<AttemptOutcome> receive_segment(TransferContext& context, BodyRef body, const SegmentPlan& plan,
                                                std::uint32_t number, ReceiveBuffers& buffers) {
  buffers.write->clear();
  buffers.incoming.clear();
  Receiver r{context, plan, number, buffers};
  r.position = plan.position;
  r.started = r.last_sample = r.last_write = Clock::now();
  context.speeds.begin(number);
  std::uint64_t verify_left = plan.verify;
  limiter::Limiter* global = context.options.global_limiter.get();
  const std::uint64_t buffer_cap = kAllBuffersLimit / connection_option(context.options);
  const std::size_t write_at = plan.end - plan.position <= kSmallSegment ? kSmallWrite : kReceiveBuffer;
  const bool run_on = plan.first_answer && context.ranges_state.load() != kRangesServed;
  std::optional<DownloadError> pending;
  bool data_ended = false;
  const SegmentRead read(context, number);
  const auto cancelled = [&]() -> asio::awaitable<AttemptOutcome> {
    auto flushed = co_await r.write_out();
    if (!flushed) co_return flushed.error();
    if (context.workers_token.is_cancelled()) co_return DownloadError(DownloadError::Cancelled{});
    // Only this read was stopped: the rest of the segment went to another connection.
    if (flushed->finished) co_return AttemptFinished{flushed->cursor};
    co_return AttemptStopped{};
  };

  for (;;) {
    // Checked bytes and buffered ones are behind: the client can write the rest itself.
    if (auto* const* answer = std::get_if<Answer*>(&body); answer && verify_left == 0 && r.buffer->empty()) {
      co_return co_await receive_written(r, **answer, read, run_on);
    }
    bool finished_entry = false;
    // While connection 0 waits for more of the first answer, the supervision can tell a server that
    // holds its bytes back from one that sends them faster than they are taken.
    if (plan.first_answer) context.first_answer_waiting = Clock::now();
    auto chunk = co_await next_body_chunk(body, r.incoming, read.token());
    if (plan.first_answer) context.first_answer_waiting.reset();
    if (!chunk && chunk.error().is<DownloadError::Cancelled>()) co_return co_await cancelled();
    if (!chunk) {
      pending = chunk.error();
      data_ended = true;
    } else if (!*chunk) {
      data_ended = true;
    } else {
      std::string& data = r.incoming;
      std::size_t offset = 0;
      const bool verifying = verify_left > 0;
      while (verify_left > 0 && offset < data.size()) {
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(verify_left, data.size() - offset));
        auto read_back = [part = context.part, at = plan.position - verify_left, n] {
          return read_part_range(*part, at, n);
        };
        auto read = co_await rt::run_blocking(*context.runtime, std::move(read_back));
        if (!read) co_return disk::error_from_io(read.error());
        if (read->size() != n || std::string_view(*read) != std::string_view(data).substr(offset, n)) {
          co_return DownloadError(DownloadError::FileChanged{});
        }
        verify_left -= n;
        offset += n;
      }
      if (offset == data.size()) continue;
      const std::string_view rest = std::string_view(data).substr(offset);
      const std::uint64_t len = rest.size();
      if (!co_await limiter::throttle_both(context.shared->limiter, global, len, context.workers_token)) {
        co_return co_await cancelled();
      }
      planner::Accepted accepted;
      {
        accepted = table(context).accept(number, r.position + r.buffer->size(), len, run_on);
      }
      if (accepted.status == planner::AcceptStatus::NotYours) {
        context.shared->limiter.refund(len);
        if (global) global->refund(len);
        context.shared->in_flight -= r.buffer->size();
        co_return AttemptStopped{};
      }
      if (accepted.bytes < len) {
        context.shared->limiter.refund(len - accepted.bytes);
        if (global) global->refund(len - accepted.bytes);
      }
      r.note_first_bytes(accepted.bytes);
      if (r.buffer->empty() && offset == 0) {
        // Taken over as it is: the transport's buffer becomes the write buffer.
        r.buffer->swap(data);
        r.buffer->resize(accepted.bytes);
      } else {
        r.buffer->append(rest.substr(0, accepted.bytes));
      }
      context.shared->in_flight += accepted.bytes;
      r.received += accepted.bytes;
      finished_entry = accepted.status == planner::AcceptStatus::SegmentDone;

      const auto now = Clock::now();
      if (r.sampled_too_slow(now, global, r.position + r.buffer->size())) {
        auto flushed = co_await r.write_out();
        if (!flushed) co_return flushed.error();
        co_return DownloadError(DownloadError::SlowConnection{});
      }
      // The buffer's room, not its contents, counts against the ceiling of all buffers. Writes go on
      // while the state is saved: the saver copies the cursors before it flushes, and a cursor moves
      // only once its write has returned, so the state file never claims bytes the flush missed.
      // Once checked, the bytes behind are written at once, so the client writes the rest itself.
      const bool checked = verifying && verify_left == 0 && std::holds_alternative<Answer*>(body);
      if (!finished_entry && !checked && r.buffer->capacity() < buffer_cap) {
        if (r.buffer->size() < write_at && now - r.last_write < std::chrono::seconds(1)) continue;
      }
    }

    // Write-out.
    auto flushed = co_await r.write_out();
    if (!flushed) co_return flushed.error();
    if (flushed->finished) {
      r.sample_speed(Clock::now());
      co_return AttemptFinished{flushed->cursor};
    }
    if (!data_ended) continue;
    if (pending) co_return *pending;
    co_return DownloadError(DownloadError::ShortBody{});
  }
}

asio::awaitable<Result<void>> connection_worker(std::optional<Answer> first_answer, ContextRef context_ref,
                                                std::uint32_t number) {
  TransferContext& context = *context_ref;
  DownloadShared& shared = *context.shared;
  // Once the worker ends, its speed is no yardstick for the others.
  struct ForgetSpeed {
    TransferContext& context;
    std::uint32_t number;
    ~ForgetSpeed() { context.speeds.forget(number); }
  } const forget_speed{context, number};
  std::optional<std::uint64_t> previous_start;
  ReceiveBuffers buffers;
  std::uint32_t failures = 0;
  std::uint64_t progress_mark = 0;
  for (;;) {
    if (context.workers_token.is_cancelled()) co_return std::unexpected(DownloadError(DownloadError::Cancelled{}));
    planner::Assignment grant;
    {
      grant = table(context).next_work(number, std::exchange(previous_start, std::nullopt), Clock::now(),
                                       !download_limited(context));
    }
    if (grant.kind == planner::Assignment::Kind::Nothing) {
      set_connection_idle(shared, number);
      const std::optional<Clock::time_point> due =
          download_limited(context) ? std::nullopt : table(context).next_stall_due();
      if (!due) co_return Result<void>{};
      // Other connections still receive their last bytes: this one stays to take over the rest of
      // one that stalls.
      const auto wait = std::max<Clock::duration>(*due - Clock::now(), std::chrono::milliseconds(1));
      if (!co_await rt::sleep_for(wait, context.workers_token)) {
        co_return std::unexpected(DownloadError(DownloadError::Cancelled{}));
      }
      continue;
    }
    if (grant.kind == planner::Assignment::Kind::RestOfStalled) stop_segment_read(context, grant.previous);
    const CurrentRequest current = current_request(context);

    std::optional<Answer> answer;
    std::optional<ftp::Transfer> stream;  // FTP downloads
    SegmentPlan plan;
    std::optional<AttemptOutcome> outcome;
    std::optional<Answer> whole;  // a whole file sent for a range
    std::optional<ftp::Transfer> first_stream = take_first_stream(context, number);
    if (first_stream) {
      if (grant.from != 0) {
        co_await finish_body(std::move(*first_stream), false, context.workers_token);
        outcome = DownloadError(DownloadError::BadRange{"probe segment no longer starts at 0"});
      } else {
        stream.emplace(std::move(*first_stream));
        plan = SegmentPlan{.position = 0, .end = grant.to, .verify = 0, .first_answer = true};
      }
    } else if (first_answer) {
      Answer taken = std::move(*first_answer);
      first_answer.reset();
      if (grant.from != 0) {
        outcome = DownloadError(DownloadError::BadRange{"probe segment no longer starts at 0"});
      } else {
        answer.emplace(std::move(taken));
        plan = SegmentPlan{.position = 0, .end = grant.to, .verify = 0, .first_answer = true};
      }
    } else {
      if (context.ranges_state.load() == kRangesRefused) {
        bool zero_busy = false;
        {
          table(context).release(number);
          zero_busy = table(context).connection_zero_busy();
        }
        if (!zero_busy) co_return std::unexpected(DownloadError(DownloadError::NoRanges{}));
        set_connection_idle(shared, number);
        co_return Result<void>{};
      }
      // Only a request of its own connects: the first answer's connection is receiving already.
      set_connection_connecting(shared, number);
      const std::uint64_t verify = std::min(grant.done, kVerifyLength);
      plan = SegmentPlan{.position = grant.from, .end = grant.to, .verify = verify, .first_answer = false};
      if (context.ftp) {
        auto opened = co_await open_ftp_segment(context, grant.from - verify);
        if (opened) {
          stream.emplace(std::move(*opened));
        } else {
          outcome = opened.error();
        }
      } else {
        auto opened = co_await open_range(context, current, grant.from - verify, grant.to, number, whole);
        if (opened) {
          answer.emplace(std::move(*opened));
        } else {
          outcome = opened.error();
        }
      }
    }
    if (answer) {
      set_connection_receiving(shared, number);
      outcome = co_await receive_segment(context, &*answer, plan, number, buffers);
      answer.reset();
    }
    if (stream) {
      set_connection_receiving(shared, number);
      outcome = co_await receive_segment(context, &*stream, plan, number, buffers);
      const bool to_the_end = stream->position() >= context.size;
      co_await finish_body(std::move(*stream), to_the_end, context.workers_token);
      stream.reset();
    }

    if (const auto* finished = std::get_if<AttemptFinished>(&*outcome)) {
      previous_start = finished->position;
      failures = 0;
      continue;
    }
    {
      table(context).release(number);
    }
    if (std::holds_alternative<AttemptStopped>(*outcome)) continue;
    DownloadError error = std::get<DownloadError>(*outcome);
    if (error.is<DownloadError::NoRanges>()) {
      bool fallback = false;
      {
        fallback = table(context).collapse_to_connection_zero();
      }
      if (!fallback) {
        if (whole && context.whole_answer && !*context.whole_answer) *context.whole_answer = std::move(whole);
        co_return std::unexpected(error);
      }
      set_connection_idle(shared, number);
      co_return Result<void>{};
    }
    if (error.is<DownloadError::SlowConnection>()) {
      push_message(shared, connection_prefix(number) + display_error(error));
      continue;
    }
    const auto meaning = failure_meaning(error, FailureSite::Connection);
    if (meaning.action == FailureAction::Fail) co_return std::unexpected(error);
    FailureStep step = co_await handle_failure(context, number, std::move(error), meaning, current.generation,
                                               failures, progress_mark);
    if (std::holds_alternative<NextPass>(step)) continue;
    if (std::holds_alternative<EndQuietly>(step)) co_return Result<void>{};
    co_return std::unexpected(std::get<DownloadError>(step));
  }
}

}  // namespace download
