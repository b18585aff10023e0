#include "cli/progress_printer.h"
#include "errors/error_texts.h"

#include <asio/experimental/as_tuple.hpp>
#include <asio/experimental/awaitable_operators.hpp>
#include <asio/signal_set.hpp>
#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>
#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <csignal>
#include <limits>

namespace cli {
namespace {

constexpr double kMiB = 1048576.0;
// The printer's pass, in seconds: a sample this long after the last has the full weight.
constexpr double kSamplePeriod = 0.5;

std::string megabytes(std::uint64_t bytes) { return fmt::format("{:.2f} MB", static_cast<double>(bytes) / kMiB); }

class InterruptTimer final : public PassTimer {
 public:
  explicit InterruptTimer(std::chrono::milliseconds period) : period_(period) {}

  asio::awaitable<Wake> next() override {
    if (!signals_) {
      auto executor = co_await asio::this_coro::executor;
      // Being told to end (a service stop, a closed terminal) pauses as Ctrl+C does, so the state
      // file is saved and says what is on disk.
      signals_.emplace(executor, SIGINT, SIGTERM, SIGHUP);
      timer_.emplace(executor);
      deadline_ = now();
    }
    if (first_) {
      first_ = false;
      deadline_ += period_;
      co_return Wake::Tick;
    }
    timer_->expires_at(deadline_);
    using namespace asio::experimental::awaitable_operators;
    // A failed signal wait counts as a press, as a press does.
    const auto woke = co_await (signals_->async_wait(asio::experimental::as_tuple(asio::use_awaitable)) ||
                                timer_->async_wait(asio::experimental::as_tuple(asio::use_awaitable)));
    if (woke.index() == 0) co_return Wake::Interrupt;
    deadline_ += period_;
    co_return Wake::Tick;
  }

  std::chrono::steady_clock::time_point now() override { return std::chrono::steady_clock::now(); }

 private:
  std::chrono::milliseconds period_;
  bool first_ = true;
  std::optional<asio::signal_set> signals_;
  std::optional<asio::steady_timer> timer_;
  std::chrono::steady_clock::time_point deadline_{};
};

}  // namespace

std::unique_ptr<PassTimer> make_interrupt_timer(std::chrono::milliseconds period) {
  return std::make_unique<InterruptTimer>(period);
}

double SpeedMeter::update(std::chrono::steady_clock::time_point now, std::uint64_t downloaded) {
  if (!last_bytes_) {
    last_time_ = now;
    last_bytes_ = downloaded;
    return speed_;
  }
  const double seconds = std::max(std::chrono::duration<double>(now - last_time_).count(), 0.001);
  const double bytes = downloaded > *last_bytes_ ? static_cast<double>(downloaded - *last_bytes_) : 0.0;
  const double rate = bytes / seconds;
  const double weight = 0.3 * std::min(seconds / kSamplePeriod, 1.0);
  speed_ = speed_ == 0 ? rate : weight * rate + (1 - weight) * speed_;
  last_time_ = now;
  last_bytes_ = downloaded;
  return speed_;
}

std::uint64_t speed_integer(double speed) {
  if (!(speed > 0)) return 0;
  if (speed >= 18446744073709551616.0) return std::numeric_limits<std::uint64_t>::max();
  return static_cast<std::uint64_t>(speed);
}

ProgressFigures progress_figures(const download::DownloadProgress& progress, double speed) {
  ProgressFigures f;
  f.downloaded = progress.downloaded;
  f.size = progress.size;
  f.speed = speed_integer(speed);
  f.connections = static_cast<std::size_t>(std::ranges::count_if(progress.connections, [](const auto& c) {
    return std::holds_alternative<download::ConnectionState::Receiving>(c.state.value);
  }));
  f.segments = progress.segments.size();
  return f;
}

std::string progress_line(const ProgressFigures& f) {
  std::string percent;
  if (f.size) {
    const double divisor = *f.size == 0 ? 1.0 : static_cast<double>(*f.size);
    percent = fmt::format("{:5.1f}% ", static_cast<double>(f.downloaded) * 100.0 / divisor);
  }
  return fmt::format("\r{}{} / {}  {}/s  conns {}  segs {}   ", percent, megabytes(f.downloaded),
                     f.size ? megabytes(*f.size) : std::string("?"), megabytes(f.speed), f.connections, f.segments);
}

std::string progress_json(const ProgressFigures& f) {
  nlohmann::json j = {{"event", "progress"},
                      {"downloaded", f.downloaded},
                      {"size", nullptr},
                      {"speed", f.speed},
                      {"connections", f.connections},
                      {"segments", f.segments}};
  if (f.size) j["size"] = *f.size;
  return json_line(j) + "\n";
}

std::string done_json(const FinishedDownload& done, double seconds) {
  const nlohmann::json j = {
      {"event", "done"}, {"path", done.path.string()}, {"size", done.size}, {"seconds", seconds}};
  return json_line(j) + "\n";
}

std::string paused_json(const std::optional<std::filesystem::path>& state_file) {
  nlohmann::json j = {{"event", "paused"}, {"state", nullptr}};
  if (state_file) j["state"] = state_file->string();
  return json_line(j) + "\n";
}

std::string done_text(const FinishedDownload& done, double seconds) {
  return fmt::format("saved {} ({}) in {:.1f}s\n", done.path.string(), megabytes(done.size), seconds);
}

std::string paused_text(const std::filesystem::path& state_file) {
  return fmt::format("paused. continue with:\n  {} resume \"{}\"\n", kProgramName, state_file.string());
}

std::string discarded_text() { return "this server cannot continue a download: what was received is discarded\n"; }

std::string started_over_text() {
  return "this server cannot continue a download: receiving the file again from its start\n";
}

namespace {

bool is_file(const std::filesystem::path& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

// A download that failed with its state file on disk (a full disk, a server gone for good) goes on
// once the cause is mended: said with the error, as a pause says it. A file whose checksum doesn't
// match is complete: resuming it gives the same file.
std::string kept_hint(const std::filesystem::path& state_file) {
  if (!is_file(state_file)) return {};
  return fmt::format("; what was downloaded is kept: continue with {} resume \"{}\"", kProgramName,
                     state_file.string());
}

}  // namespace

asio::awaitable<void> RunningDownload::ended() { co_await rt::CancelToken().cancelled(); }

asio::awaitable<CommandResult> watch_download(RunningDownload& download, bool json, Console& console,
                                              PassTimer& timer, std::uint64_t resumed_from) {
  const auto start = timer.now();
  SpeedMeter meter(start);
  bool ended = false;
  // The timer's first pass comes at once (and sets up its signal handling): take it outside the
  // race with the download's end, which would otherwise be abandoned before it has begun.
  auto wake = co_await timer.next();
  // A resume whose server answers with the whole file starts over: said once.
  bool told_started_over = false;
  while (true) {
    if (wake == PassTimer::Wake::Interrupt) {
      download.cancel();
      if (!json) console.out("\npausing\u2026\n");
    }
    const auto progress = download.snapshot();
    if (!json && !told_started_over && resumed_from > 0 && progress.resumable == download::ResumeCapability::No) {
      told_started_over = true;
      console.out("\n" + started_over_text());
    }
    const auto figures = progress_figures(progress, meter.update(timer.now(), progress.downloaded));
    console.out(json ? progress_json(figures) : progress_line(figures));
    if (!is_running(progress.stage)) break;
    // The end of the download makes the last pass at once instead of on the next tick.
    if (ended) {
      wake = co_await timer.next();
    } else {
      using namespace asio::experimental::awaitable_operators;
      const auto woke = co_await (timer.next() || download.ended());
      if (woke.index() == 0) {
        wake = std::get<0>(woke);
      } else {
        ended = true;
        wake = PassTimer::Wake::Tick;
      }
    }
  }
  if (!json) console.out("\n");
  const auto last = download.snapshot();
  const auto& target = last.path;
  auto result = co_await download.join();
  const double seconds = std::chrono::duration<double>(timer.now() - start).count();
  if (result) {
    console.out(json ? done_json(*result, seconds) : done_text(*result, seconds));
    co_return CommandResult{};
  }
  if (result.error().is<download::DownloadError::Cancelled>()) {
    // Only a state file that is there is named: a server that sends the file only from its start
    // leaves nothing to resume, and the engine has removed what it received.
    std::optional<std::filesystem::path> state_file;
    if (target && is_file(state::state_file_path(*target))) state_file = state::state_file_path(*target);
    if (json) {
      console.out(paused_json(state_file));
    } else if (state_file) {
      console.out(paused_text(*state_file));
    } else if (last.resumable == download::ResumeCapability::No) {
      console.out(discarded_text());
    }
    co_return CommandResult{};
  }
  std::string message = errors::user_error_text(result.error());
  if (target && !result.error().is<download::DownloadError::ChecksumMismatch>()) {
    message += kept_hint(state::state_file_path(*target));
  }
  co_return std::unexpected(CommandError{std::move(message), {}, false});
}

}  // namespace cli
