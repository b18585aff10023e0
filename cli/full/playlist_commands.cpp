/*
 * Lists a playlist through yt-dlp and either prints its entries or downloads them one after
 * another. Both commands find the tool first, start a listing that runs on its own, and poll its
 * status until it is done. The download command then makes a folder named after the list, and runs
 * one video job at a time in it, polling that job the same way. Errors before the first video end
 * the command; a video that fails on the way is counted and reported at the end.
 */
#include "cli/console.h"
#include "errors/error_texts.h"
#include "cli/full/video_commands.h"
#include "core/runtime.h"
#include "core/terminal_text.h"
#include "core/utf8.h"
#include "engine/files/naming.h"
#include "tools/playlist/listing.h"
#include "tools/registry/registry.h"
#include "tools/video/choices.h"

#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>
#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace cli {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Pause between two looks at a running listing; entries that arrive in between are handled
// together at the next look.
constexpr auto kListingPoll = 300ms;
constexpr auto kVideoPoll = 500ms;

// A failure of a single line, with no causes listed beneath it.
CommandResult playlist_failure(std::string text) { return std::unexpected(CommandError{std::move(text), {}, false}); }

// Suspends only the calling coroutine, so its executor is free for other work meanwhile. The timer
// lives in this coroutine's frame until the wait is over; a cancelled wait comes out as an
// exception.
asio::awaitable<void> wait(std::chrono::milliseconds period) {
  asio::steady_timer timer(co_await asio::this_coro::executor);
  timer.expires_after(period);
  co_await timer.async_wait(asio::use_awaitable);
}

// The folder comes back along with yt-dlp because the download command looks for ffmpeg in the
// same place.
std::expected<std::pair<fs::path, tools::Installed>, CommandError> tools_and_ytdlp() {
  const auto folder = tools::tools_folder();
  if (!folder) return std::unexpected(CommandError{"no data folder", {}, false});
  auto ytdlp = tools::installed_ytdlp(*folder);
  if (!ytdlp) return std::unexpected(CommandError{"yt-dlp is not installed (install-ytdlp)", {}, false});
  return std::pair{*folder, std::move(*ytdlp)};
}

// Returns as soon as the listing is started; its entries and a later failure are read from the
// handle. The error here covers only a start that did not succeed.
std::expected<playlist::ListingHandle, CommandError> start_listing(const fs::path& ytdlp, const std::string& address,
                                                                   std::uint64_t from, std::optional<std::uint64_t> count) {
  const auto range = playlist_range(from, count);
  auto listing = playlist::list_entries(ytdlp, address, {}, range.first, range.last);
  if (!listing) return std::unexpected(CommandError{errors::tool_run_error_text(listing.error()), {}, false});
  return std::move(*listing);
}

}  // namespace

asio::awaitable<CommandResult> playlist_info(const PlaylistInfo& command, bool json, CommandContext& context) {
  auto found = tools_and_ytdlp();
  if (!found) co_return std::unexpected(found.error());
  auto listing = start_listing(found->second.exe, command.url, command.from, command.count);
  if (!listing) co_return std::unexpected(listing.error());
  Console& console = *context.console;
  std::size_t printed = 0;
  for (;;) {
    co_await wait(kListingPoll);
    // Status before entries: once it says done, the read that follows still picks up the last
    // entries. The other way round, an entry arriving between the two reads could be left
    // unprinted when the listing ends.
    const auto snap = listing->status();
    // The start is evaluated once, before the loop, so counting inside it moves only the next
    // look: with 3 printed and 2 new entries, the next look starts at 5.
    for (const auto& e : listing->entries_since(printed)) {
      ++printed;
      if (json) {
        console.print_json({{"duration", e.duration ? nlohmann::json(*e.duration) : nlohmann::json(nullptr)},
                            {"index", e.index},
                            {"title", e.title},
                            {"unavailable", e.unavailable},
                            {"url", e.address}});
      } else {
        // Title and address come from the site, so their control characters are escaped before
        // they reach the terminal.
        console.out(fmt::format("{:>6}  {:>8}  {}  {}{}\n", e.index,
                                e.duration ? video::format_duration(*e.duration) : "--:--",
                                terminal::escape_controls(e.title), terminal::escape_controls(e.address),
                                e.unavailable ? "  (unavailable)" : ""));
      }
    }
    // An error is looked at only after the listing has ended, so the entries found before it are
    // already printed.
    if (!snap.done) continue;
    if (snap.error) co_return playlist_failure(*snap.error);
    // The JSON summary is one more line of the output, while the text summary goes to the error
    // stream and leaves only entries in the output.
    if (json) {
      console.print_json({{"capped", snap.limit_reached},
                          {"listed", snap.seen},
                          {"title", snap.title ? nlohmann::json(*snap.title) : nlohmann::json(nullptr)},
                          {"total", snap.count ? nlohmann::json(*snap.count) : nlohmann::json(nullptr)}});
    } else {
      console.err(fmt::format("{}: {} listed{}{}\n", terminal::escape_controls(snap.title.value_or("the list")), snap.seen,
                              snap.count ? fmt::format(" of {}", *snap.count) : "",
                              snap.limit_reached ? " (the most kept)" : ""));
    }
    co_return CommandResult{};
  }
}

asio::awaitable<CommandResult> playlist_get(const PlaylistGet& command, bool json, CommandContext& context) {
  auto found = tools_and_ytdlp();
  if (!found) co_return std::unexpected(found.error());
  const fs::path tools_folder = found->first;
  const tools::Installed ytdlp = found->second;
  auto find_ffmpeg = [=]() -> std::optional<fs::path> {
    if (auto f = tools::installed_ffmpeg(tools_folder)) return f->exe;
    return std::nullopt;
  };
  // The lookup runs as blocking work with its own copy of the folder. A missing ffmpeg is no error
  // here: the empty value is handed on to the jobs.
  const auto ffmpeg = co_await rt::run_blocking(*context.runtime, std::move(find_ffmpeg));
  auto listing = start_listing(ytdlp.exe, command.url, command.from, command.count);
  if (!listing) co_return std::unexpected(listing.error());
  auto snap = listing->status();
  while (!snap.done) {
    co_await wait(kListingPoll);
    snap = listing->status();
  }
  if (snap.error) co_return playlist_failure(*snap.error);
  std::vector<playlist::PlaylistEntry> entries;
  // Unavailable entries are dropped before counting: of 10 listed with 2 unavailable, progress
  // runs from 1/8 to 8/8, while the JSON index stays the entry's own.
  for (auto& e : listing->entries_since(0)) {
    if (!e.unavailable) entries.push_back(std::move(e));
  }
  const std::size_t n = entries.size();

  // The site's title is one folder name inside the output folder ("." and ".." never pass).
  const fs::path folder = command.output / naming::sanitize_file_name(snap.title.value_or("playlist"));
  std::error_code ec;
  fs::create_directories(folder, ec);
  // A folder that already exists is no error, so the same list can be fetched into it again.
  if (ec) co_return playlist_failure(ec.message());
  const std::string ext = video::mp3_quality(command.format) ? "mp3" : "mp4";

  Console& console = *context.console;
  std::size_t failed = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const auto& e = entries[i];
    // The extension is added before sanitizing, so the complete file name passes the check.
    const std::string name = naming::sanitize_file_name(e.title + "." + ext);
    auto find_free_name = [=] { return free_video_path(folder, name); };
    // Looked up just before its own job, when the previous one has ended, so that a file saved
    // under the same title can be seen.
    const auto path = co_await rt::run_blocking(*context.runtime, std::move(find_free_name));
    // For "Talk.mp4" the job gets the name "Talk" and the target name "Talk.mp4".
    const std::string stem = path.has_stem() ? utf8::lossy(path.stem().string()) : "video";
    auto job = video::start_video_job({.ytdlp = ytdlp.exe, .address = e.address, .selector = command.format,
                                       .folder = folder, .name = stem, .target_name = path.filename().string(),
                                       .ffmpeg = ffmpeg});
    // A job that can't even start ends the whole command, unlike one that starts and fails.
    if (!job) co_return playlist_failure(errors::tool_run_error_text(job.error()));
    video::JobStatus status;
    do {
      co_await wait(kVideoPoll);
      status = video::video_job_status(*job);
    } while (video::is_running(status.state));
    // An end other than Done counts as a failure, and the loop goes on to the next entry.
    if (const auto* done = std::get_if<video::Done>(&status.state)) {
      if (json) {
        console.print_json({{"event", "done"}, {"index", e.index}, {"path", utf8::lossy(done->path.string())}});
      } else {
        console.out(fmt::format("[{}/{}] saved {}\n", i + 1, n, terminal::escape_controls(utf8::lossy(done->path.string()))));
      }
      continue;
    }
    ++failed;
    if (json) {
      console.print_json({{"error", video::debug_text(status.state)}, {"event", "failed"}, {"index", e.index}});
    } else {
      console.out(fmt::format("[{}/{}] failed: {} ({})\n", i + 1, n, terminal::escape_controls(e.title),
                              terminal::escape_controls(video::debug_text(status.state))));
    }
  }
  // One failed video is enough to fail the command, though the others were tried and stay saved.
  // With nothing to download, n is 0 and the command succeeds.
  if (failed > 0) co_return playlist_failure(fmt::format("{} of {} videos failed", failed, n));
  co_return CommandResult{};
}

}  // namespace cli
