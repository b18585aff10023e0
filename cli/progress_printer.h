#pragma once
// The progress printer of `get` and `resume`: every 500 ms a progress line rewritten in place (or a
// JSON `progress` event), Ctrl+C turned into a pause, and the closing `done` or `paused` output.

#include "cli/command_result.h"
#include "cli/console.h"
#include "cli/download_service.h"
#include "cli/grammar.h"

#include <asio/awaitable.hpp>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace cli {

// The printer's wait between passes and its clock.
class PassTimer {
 public:
  enum class Wake { Tick, Interrupt };
  virtual ~PassTimer() = default;
  // The first call gives Tick at once; later calls wait for the next tick or a Ctrl+C press.
  virtual asio::awaitable<Wake> next() = 0;
  [[nodiscard]] virtual std::chrono::steady_clock::time_point now() = 0;
};

// Ticks every `period` on the awaiting task's executor and catches SIGINT, SIGTERM and SIGHUP while
// it lives (a signal between two waits is kept for the next). Create and use it on one task.
[[nodiscard]] std::unique_ptr<PassTimer> make_interrupt_timer(std::chrono::milliseconds period);

// Verifying and finishing still run; complete, failed and stopped have ended.
[[nodiscard]] constexpr bool is_running(download::DownloadStage stage) { return !download::is_final(stage); }

// Exponentially smoothed bytes per second: 0.3 × the new rate + 0.7 × the old one for a sample a
// pass (500 ms) or more after the last, a shorter one weighing as much less as it is shorter (the
// pass of a Ctrl+C or of the download's end often comes a few milliseconds after a tick, and the
// bytes of those milliseconds come in bursts); the first rate taken as it is; at least 1 ms between
// samples; a count that went down counts as no bytes. The first sample is where counting starts
// (speed 0): a resumed download's bytes already on disk were not fetched at any speed.
class SpeedMeter {
 public:
  explicit SpeedMeter(std::chrono::steady_clock::time_point start) : last_time_(start) {}
  double update(std::chrono::steady_clock::time_point now, std::uint64_t downloaded);
  [[nodiscard]] double speed() const { return speed_; }

 private:
  std::chrono::steady_clock::time_point last_time_;
  std::optional<std::uint64_t> last_bytes_{};
  double speed_ = 0;
};

struct ProgressFigures {
  std::uint64_t downloaded = 0;
  std::optional<std::uint64_t> size{};
  std::uint64_t speed = 0;  // bytes per second
  std::size_t connections = 0;  // receiving data
  std::size_t segments = 0;
};

// The speed as an integer: truncated, below 0 gives 0, beyond u64 gives u64's largest value.
[[nodiscard]] std::uint64_t speed_integer(double speed);
[[nodiscard]] ProgressFigures progress_figures(const download::DownloadProgress& progress, double speed);

// "\r{percent}{downloaded} / {size}  {speed}/s  conns {}  segs {}   ", no line feed.
[[nodiscard]] std::string progress_line(const ProgressFigures& f);
// The JSON lines, each ending in a line feed.
[[nodiscard]] std::string progress_json(const ProgressFigures& f);
[[nodiscard]] std::string done_json(const FinishedDownload& done, double seconds);
[[nodiscard]] std::string paused_json(const std::optional<std::filesystem::path>& state_file);
// "saved {} ({:.2} MB) in {:.1}s\n"
[[nodiscard]] std::string done_text(const FinishedDownload& done, double seconds);
// "paused. continue with:\n  zarodownload-cli resume \"{}\"\n"
[[nodiscard]] std::string paused_text(const std::filesystem::path& state_file);
// Said instead when a download from a server that can't send parts of a file was stopped: there
// is no state file to resume from.
[[nodiscard]] std::string discarded_text();

// Runs the printer to the download's end; success when complete or paused, else the download's
// error (its display text) as the command's error. A pause names the state file only when it is
// there. `resumed_from`: the bytes a resume's state file held, which a server that sends no parts
// makes it receive again (said once). Runs on the command's task.
asio::awaitable<CommandResult> watch_download(RunningDownload& download, bool json, Console& console,
                                              PassTimer& timer, std::uint64_t resumed_from = 0);

}  // namespace cli
