/*
 * Runs yt-dlp once and turns its output into a status and an outcome. run_ytdlp_download puts the
 * process into the slot, reads marker lines until the output ends, then polls for the exit code.
 * Progress lines go through split_progress to apply_progress, which updates the caller's tally and
 * the shared status under status.mu. The tally carries over from line to line, so one made by
 * new_tally has to serve the whole run. A stop shows up as a stopped state or an emptied slot, and
 * both are checked again at the end.
 */
#include "tools/video/download_run.h"

#include "core/ascii.h"
#include "core/utf8.h"
#include "tools/process/tool_commands.h"

#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <thread>

namespace video {
namespace {

constexpr auto kExitPoll = std::chrono::milliseconds(100);
constexpr auto kSettle = std::chrono::milliseconds(50);
constexpr std::size_t kMaxMarkerLine = 65536;

// The whole piece must be a number, so "NA" or "12x" gives nothing. The copy is there because
// strtod needs a terminated string.
std::optional<double> piece_value(std::string_view piece) {
  const std::string text(piece);
  char* end = nullptr;
  errno = 0;
  const double v = std::strtod(text.c_str(), &end);
  if (end == text.c_str() || *end != '\0') return std::nullopt;
  return v;
}

std::uint64_t progress_u64(double v) {
  if (std::isnan(v) || v <= 0) return 0;
  if (v >= 18446744073709551615.0) return std::numeric_limits<std::uint64_t>::max();
  return static_cast<std::uint64_t>(v);
}

// A piece that isn't a number still takes its place, so positions keep their meaning: "1024 NA
// 4096 512.5" gives 1024, nothing, 4096, 512.5.
std::vector<std::optional<double>> pieces_of(std::string_view rest) {
  std::vector<std::optional<double>> out;
  std::size_t i = 0;
  while (i < rest.size()) {
    while (i < rest.size() && ascii::is_space(rest[i])) ++i;
    const std::size_t start = i;
    while (i < rest.size() && !ascii::is_space(rest[i])) ++i;
    if (i > start) out.push_back(piece_value(rest.substr(start, i - start)));
  }
  return out;
}

// The rest of the line after "MARKER ", or nothing.
std::optional<std::string_view> after_marker(std::string_view line, std::string_view marker) {
  // The space must follow the marker directly, so a longer word beginning with it doesn't match.
  // The result points into the line and is valid only as long as that is.
  if (line.size() <= marker.size() || !line.starts_with(marker) || line[marker.size()] != ' ') return std::nullopt;
  return line.substr(marker.size() + 1);
}

}  // namespace

ProgressTally new_tally(std::optional<std::uint64_t> expected_size) {
  ProgressTally t;
  // An expected size of 0 counts as unknown, or it would pass for a real total.
  t.known = expected_size && *expected_size != 0;
  t.expected = expected_size.value_or(0);
  return t;
}

// Changes both the tally and the status, so the caller must hold the status lock. Lines have to be
// applied in the order they came, since a falling byte count is what marks a new stream.
void apply_progress(ProgressTally& tally, JobStatus& status, std::string_view figures) {
  const auto pieces = pieces_of(figures);
  const std::uint64_t d = !pieces.empty() && pieces[0] ? progress_u64(*pieces[0]) : 0;
  std::optional<std::uint64_t> t;
  if (pieces.size() == 2 && pieces[1]) t = progress_u64(*pieces[1]);
  if (pieces.size() >= 3) {
    // The exact total goes before the estimate, which is used only when the total is missing.
    if (pieces[1]) t = progress_u64(*pieces[1]);
    else if (pieces[2]) t = progress_u64(*pieces[2]);
  }
  const double speed = pieces.size() >= 4 && pieces[3] ? *pieces[3] : 0.0;

  if (d < tally.last) {  // a new stream began
    // After a video stream of 1000 bytes, a line with 10 of 200 makes finished 1000 and so_far
    // 1010, out of 1200. With no expected size the fraction restarts, as this stream's size wasn't
    // in the earlier denominator.
    tally.finished += std::max(tally.current_total, tally.last);
    tally.current_total = 0;
    if (!tally.known) tally.fraction = 0;
  }
  tally.last = d;
  if (t) tally.current_total = *t;
  const std::uint64_t so_far = tally.finished + d;
  status.downloaded = so_far;
  status.speed = speed;

  if (tally.current_total == 0 && !tally.known) {
    status.total = std::nullopt;
    return;
  }
  const std::uint64_t base = tally.finished + std::max(d, tally.current_total);
  // An expected size is raised when the streams turn out larger, so the denominator is not below
  // so_far.
  const std::uint64_t denominator = tally.known ? std::max(tally.expected, base) : base;
  if (denominator == 0) {
    status.total = std::nullopt;
    return;
  }
  // The cap keeps a running job short of 100%, even when a stream is complete.
  const double f = std::min(static_cast<double>(so_far) / static_cast<double>(denominator), 0.999);
  tally.fraction = std::max(tally.fraction, f);
  const double floor = static_cast<double>(std::min(so_far + 1, denominator));
  // The total is derived from the highest fraction, so the shown progress holds still instead of
  // falling. At 1000 of 2000 the fraction is 0.5; if the next line says 1100 of 4000, it stays 0.5
  // and the total becomes 2200. Before the first byte this is 0/0, a NaN, and floor is used.
  const double quotient = static_cast<double>(so_far) / tally.fraction;
  const double estimate = std::isnan(quotient) ? floor : std::max(std::round(quotient), floor);
  status.total = progress_u64(estimate);
}

ProgressLine split_progress(std::string_view rest) {
  ProgressLine line;
  const auto first = rest.find(kNameSeparator);
  // The figures are a view into rest, while the names are copied into paths. With fewer than two
  // separators both names stay empty.
  line.figures = rest.substr(0, first);
  if (first == std::string_view::npos) return line;
  const auto names = rest.substr(first + 1);
  const auto second = names.rfind(kNameSeparator);
  if (second == std::string_view::npos) return line;
  const auto name = [](std::string_view text) -> std::optional<std::filesystem::path> {
    if (text.empty() || text == "NA") return std::nullopt;
    return std::filesystem::path(std::string(text));
  };
  line.temporary = name(names.substr(0, second));
  line.final_name = name(names.substr(second + 1));
  return line;
}

RunResult run_ytdlp_download(const std::filesystem::path& ytdlp, const std::vector<std::string>& args,
                             const std::filesystem::path& info_file, SharedStatus& status, ProcessSlot& slot,
                             ProgressTally* tally, RunFiles* files) {
  proc::ToolProcess::Output output;
  {
    // Holding the slot from the stop check until the process is in it: a stop either comes first
    // or finds the process and ends it.
    std::lock_guard slot_lock(slot.mu);
    {
      // The slot lock is taken before the status lock; code that needs both must keep this order
      // or risk a deadlock.
      std::lock_guard status_lock(status.mu);
      if (is_stopped(status.status.state)) return RunStopped{};
    }
    auto command = proc::ytdlp_download_command(ytdlp, args, info_file);
    if (!command) return RunStartFailure{proc::describe(command.error())};
    auto process = proc::ToolProcess::spawn(*command, "yt-dlp");
    if (!process) return RunStartFailure{proc::describe(process.error())};
    // The output is taken out first, so reading it needs no slot lock and a stop can take the
    // process meanwhile.
    output = (*process)->take_output();
    slot.process = std::move(*process);
  }

  RunOutcome outcome;
  const auto handle_line = [&](std::string_view line) {
    std::string text = utf8::lossy(line);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    if (auto rest = after_marker(text, "VORQF")) {
      outcome.file = std::filesystem::path(std::string(ascii::trim(*rest)));
      if (files) files->add_output(*outcome.file);
    } else if (auto name = after_marker(text, "VORQN")) {
      if (files) files->add_output(std::filesystem::path(std::string(*name)));
    } else if (auto q = after_marker(text, "VORQQ")) {
      outcome.format = std::string(ascii::trim(*q));
    } else if (auto p = after_marker(text, "VORQP")) {
      const auto progress = split_progress(*p);
      // The names are noted even without a tally, because the cleanup after a stop depends on
      // them.
      if (files) files->add_download(progress.temporary, progress.final_name);
      if (tally) {
        std::lock_guard lock(status.mu);
        apply_progress(*tally, status.status, progress.figures);
      }
    }
    return true;
  };
  // A line is read to its first kMaxMarkerLine bytes (a marker line is a path and a few numbers);
  // a longer one is skipped, so a tool that never ends a line can't fill the memory.
  proc::LineSplitter lines(kMaxMarkerLine);
  (void)proc::read_output(output, [&](std::string_view piece) { return lines.feed(piece, handle_line); });
  lines.finish(handle_line);
  output = {};

  for (;;) {
    {
      // Locked anew for each look and released before the sleep, so kill_slot_process can get in
      // between. An empty slot means the process was taken away.
      std::lock_guard lock(slot.mu);
      if (!slot.process) {
        outcome.exit = std::unexpected(std::string("yt-dlp is gone"));
        break;
      }
      auto code = slot.process->exit_code();
      if (!code) {
        outcome.exit = std::unexpected(code.error().message());
        break;
      }
      // An empty value means the process still runs; a failed query was handled above.
      if (*code) {
        outcome.exit = **code;
        break;
      }
    }
    std::this_thread::sleep_for(kExitPoll);
  }
  std::this_thread::sleep_for(kSettle);
  {
    std::lock_guard lock(status.mu);
    // Checked after the wait, so a stop that arrives late still wins over any exit code, even 0.
    if (is_stopped(status.status.state)) return RunStopped{};
  }
  {
    std::lock_guard lock(slot.mu);
    if (!slot.process) {
      outcome.message = "yt-dlp stopped";
    } else {
      // The process stays in the slot after a normal end; the next run's assignment replaces it.
      outcome.warnings = slot.process->warnings();
      outcome.message = proc::describe(slot.process->failure());
    }
  }
  return outcome;
}

}  // namespace video
