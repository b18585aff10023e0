/*
 * Fetches videos, subtitles and galleries by running yt-dlp and gallery-dl, and works out subtitle
 * choices and playlist ranges. video_info asks about an address once and prints the answer.
 * video_get and gallery_get apply the adapter choice, look up the address, start a job, poll its
 * status until it no longer runs and turn the last state into the result. Slow lookups are awaited
 * through rt::run_blocking, with lambdas that hold their own copies of what they need.
 */
#include "cli/full/video_commands.h"
#include "errors/error_texts.h"

#include "cli/console.h"
#include "core/ascii.h"
#include "core/runtime.h"
#include "core/terminal_text.h"
#include "core/url.h"
#include "core/utf8.h"
#include "engine/files/naming.h"
#include "tools/gallery/gallery_job.h"
#include "tools/process/network_route.h"
#include "tools/registry/registry.h"
#include "tools/video/choices.h"
#include "tools/video/run_files.h"
#include "tools/video/video_info.h"

#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>
#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>

namespace cli {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The pause between two snapshots of a gallery job.
constexpr auto kJobPoll = 500ms;
// Used only in the wording of the message. The check itself is made by
// tools::registered_gallery_dl_too_old, so the two have to name the same version.
constexpr const char* kGalleryOldest = "1.20.0";

// Returns a whole CommandResult so that a coroutine can co_return it directly. find_ytdlp has
// another expected type and builds its errors itself.
CommandResult media_failure(std::string text) { return std::unexpected(CommandError{std::move(text), {}, false}); }

// Suspends the calling coroutine instead of blocking its thread. The timer lives in this
// coroutine's frame, so it outlasts the wait.
asio::awaitable<void> sleep_for(std::chrono::milliseconds period) {
  asio::steady_timer timer(co_await asio::this_coro::executor);
  timer.expires_after(period);
  co_await timer.async_wait(asio::use_awaitable);
}

struct Tools {
  fs::path folder;
  tools::Installed ytdlp;
};

// Gives the folder along with the program because the callers look for ffmpeg in the same folder
// later.
std::expected<Tools, CommandError> find_ytdlp() {
  const auto folder = tools::tools_folder();
  if (!folder) return std::unexpected(CommandError{"no data folder", {}, false});
  auto ytdlp = tools::installed_ytdlp(*folder);
  if (!ytdlp) return std::unexpected(CommandError{"yt-dlp is not installed (install-ytdlp)", {}, false});
  return Tools{*folder, std::move(*ytdlp)};
}

// Without a choice nothing is set. Both callers await this before they start a tool, so the choice
// is in place by then. The lambda copies `text`, and the answer is set after the coroutine has
// resumed.
asio::awaitable<void> choose_adapter(const std::optional<std::string>& text, CommandContext& context) {
  if (!text) co_return;
  auto find_adapter = [text] { return adapter_option(text); };
  auto choice = co_await rt::run_blocking(*context.runtime, std::move(find_adapter));
  proc::set_adapter(std::move(choice));
}

// Zero, negative and NaN speeds give 0, since casting such values could be undefined. The literal
// rounds up to 2^64 as a double, so >= also stops that exact value and infinity, and both give the
// largest integer.
std::uint64_t media_speed(double speed) {
  if (std::isnan(speed) || speed <= 0) return 0;
  if (speed >= 18446744073709551615.0) return std::numeric_limits<std::uint64_t>::max();
  return static_cast<std::uint64_t>(speed);
}

// An unknown size becomes null rather than a missing key, so readers of the JSON find the same
// keys either way.
nlohmann::json size_json(const std::optional<std::uint64_t>& size) {
  return size ? nlohmann::json(*size) : nlohmann::json(nullptr);
}

// Has no ending of its own because it is finished in two ways: gallery_missing_error adds what to
// run, and gallery_get adds which copy is used instead. Empty when no old program was found.
std::optional<std::string> outdated_gallery_message(const std::optional<tools::Installed>& old) {
  if (!old) return std::nullopt;
  return fmt::format("your gallery-dl {} ({}) is too old: ZARO needs {} or newer", old->version, old->exe.string(),
                     kGalleryOldest);
}

// An outdated program found elsewhere is named in the error, so the user learns why it wasn't
// used; otherwise the plain text is enough.
std::string gallery_missing_error(const std::optional<std::string>& message) {
  if (message) return *message + "; run install-gallery-dl for ZARO's own copy";
  return "gallery-dl is not installed: run install-gallery-dl";
}

}  // namespace

// Cuts the text at commas and trims each piece. "en, ALL,none," gives "en" and "all": "none" and
// the empty piece after the last comma are dropped. A code given twice stays twice.
video::Subs parse_subs(std::string_view text, bool automatic, bool embed) {
  video::Subs subs{{}, automatic, embed};
  while (true) {
    // With no comma left this is npos, and substr(0, npos) takes the whole rest, so the last piece
    // is handled before the loop ends.
    const auto comma = text.find(',');
    const auto piece = ascii::trim(text.substr(0, comma));
    if (!piece.empty() && !ascii::iequals(piece, "none")) {
      subs.langs.push_back(ascii::iequals(piece, "all") ? "all" : std::string(piece));
    }
    if (comma == std::string_view::npos) break;
    // The comma was found inside the text, so comma + 1 is at most its length. After a trailing
    // comma the text is empty and one more pass ends the loop.
    text.remove_prefix(comma + 1);
  }
  return subs;
}

fs::path free_video_path(const fs::path& folder, std::string_view name) {
  return naming::free_name_by_listing(folder, name);
}

// Both ends are inclusive and count from 1: from 5 with a count of 3 gives 5 to 7. Without a count
// `last` stays unset, which leaves the range open.
ItemRange playlist_range(std::uint64_t from, std::optional<std::uint64_t> count) {
  ItemRange range;
  range.first = std::max<std::uint64_t>(from, 1);
  if (count) {
    const std::uint64_t items = std::max<std::uint64_t>(*count, 1);
    // The room left above `first` is compared before adding, because the sum itself could wrap. If
    // `first` is one below the maximum and the count is 5, 4 is more than the room of 1 and `last`
    // becomes the maximum.
    const std::uint64_t room = std::numeric_limits<std::uint64_t>::max() - range.first;
    range.last = items - 1 > room ? std::numeric_limits<std::uint64_t>::max() : range.first + (items - 1);
  }
  return range;
}

asio::awaitable<CommandResult> video_info(const VideoInfo& command, bool json, CommandContext& context) {
  auto found = find_ytdlp();
  if (!found) co_return std::unexpected(found.error());
  // Copied into locals so that the lambdas below capture just these values and hold no reference
  // into `command` or `found` while they run.
  const auto exe = found->ytdlp.exe;
  const auto folder = found->folder;
  const auto address = command.url;
  auto look_up = [=] { return video::probe_address(exe, address, {}); };
  auto answer = co_await rt::run_blocking(*context.runtime, std::move(look_up));
  if (!answer) co_return media_failure(errors::tool_run_error_text(answer.error()));
  Console& console = *context.console;
  // A list address has no formats to offer, so it is answered here, before the ffmpeg lookup, and
  // counts as a success.
  if (const auto* list = std::get_if<video::ListAnswer>(&*answer)) {
    if (json) {
      console.print_json({{"list", list->title}, {"total", size_json(list->count)}});
    } else {
      const std::string count = list->count ? fmt::format(", {} videos", *list->count) : "";
      console.out(fmt::format("{}: a list of videos{}; see playlist-info\n", terminal::escape_controls(list->title), count));
    }
    co_return CommandResult{};
  }
  // The list case has returned above. std::get throws if the answer holds neither kind, so a third
  // kind would need its own branch first.
  const auto& info = std::get<video::VideoInfo>(*answer);
  // The format choices depend on whether ffmpeg is there, so this has to be known before they are
  // built.
  auto ffmpeg_installed = [=] { return tools::installed_ffmpeg(folder).has_value(); };
  const bool has_ffmpeg = co_await rt::run_blocking(*context.runtime, std::move(ffmpeg_installed));
  const auto choices = video::format_choices(info, has_ffmpeg);
  const auto languages = video::subtitle_languages(info, "en");
  if (json) {
    // The JSON rows carry the selectors, labels and names as they are; escape_controls is applied
    // to the terminal text further down.
    nlohmann::json rows = nlohmann::json::array();
    for (const auto& c : choices) rows.push_back({{"format", c.selector}, {"label", c.label}, {"size", size_json(c.size)}});
    nlohmann::json subs = nlohmann::json::array();
    for (const auto& l : languages) subs.push_back({{"automatic", l.automatic}, {"code", l.code}, {"name", l.name}});
    console.print_json({{"choices", rows}, {"subtitles", subs}, {"title", info.title}});
    co_return CommandResult{};
  }
  // The page's title, its formats' names and its subtitles' languages come from the site: no
  // control character of theirs reaches the terminal.
  std::string text = terminal::escape_controls(info.title) + "\n";
  for (const auto& c : choices) {
    // Megabytes of 1000000 bytes, rounded down: 52428800 bytes shows as "~52 MB". An unknown size
    // shows nothing.
    const std::string size = c.size ? fmt::format("  ~{} MB", *c.size / 1000000) : "";
    // The selector is printed as a ready -f option, to be passed on to video-get.
    text += fmt::format("  {}{}    -f \"{}\"\n", terminal::escape_controls(c.label), size, terminal::escape_controls(c.selector));
  }
  if (!languages.empty()) {
    text += "subtitles:\n";
    for (const auto& l : languages) {
      text += fmt::format("  {}    --subs {}{}\n", terminal::escape_controls(l.name), terminal::escape_controls(l.code),
                          l.automatic ? "  --auto-subs" : "");
    }
  }
  console.out(text);
  co_return CommandResult{};
}

asio::awaitable<CommandResult> video_get(const VideoGet& command, bool json, CommandContext& context) {
  co_await choose_adapter(command.adapter, context);
  const auto subs = parse_subs(command.subs, command.auto_subs, command.embed_subs);
  auto found = find_ytdlp();
  if (!found) co_return std::unexpected(found.error());
  const auto exe = found->ytdlp.exe;
  const auto tools_folder = found->folder;
  const auto address = command.url;
  // Asks for a single video, unlike video_info, which also accepts a list as the answer.
  auto look_up_one = [=] { return video::probe_single_video(exe, address, {}); };
  auto info = co_await rt::run_blocking(*context.runtime, std::move(look_up_one));
  if (!info) co_return media_failure(errors::tool_run_error_text(info.error()));

  // A format that stands for an audio conversion names the file after its codec; other formats get
  // mp4.
  const auto conversion = video::audio_conversion(command.format);
  const std::string ext = conversion ? conversion->codec : "mp4";
  // The title and extension make one file name, made safe as a whole.
  const std::string name = naming::sanitize_file_name(info->title + "." + ext);
  const fs::path output = command.output;
  // A run that was paused left its part files under the name: this run goes on with them.
  auto find_free_name = [=] { return video::has_parts(output / name) ? output / name : free_video_path(output, name); };
  // Settled before the job starts, since the job gets its names from this path. Part files are
  // looked for under the plain name first; only without them is a free name picked.
  const auto path = co_await rt::run_blocking(*context.runtime, std::move(find_free_name));
  // For "Trip.mp4" the job gets the stem "Trip" and the target name "Trip.mp4". lossy turns a name
  // that isn't valid UTF-8 into text that is.
  const std::string stem = path.has_stem() ? utf8::lossy(path.stem().string()) : "video";
  // The return type is spelled out because the two returns have different types, a path and
  // nullopt, which a lambda can't deduce together. A missing ffmpeg is no error here: the job
  // starts with an empty value.
  auto find_ffmpeg = [=]() -> std::optional<fs::path> {
    if (auto f = tools::installed_ffmpeg(tools_folder)) return f->exe;
    return std::nullopt;
  };
  const auto ffmpeg = co_await rt::run_blocking(*context.runtime, std::move(find_ffmpeg));

  auto job = video::start_video_job({.ytdlp = exe, .address = address, .selector = command.format, .folder = output,
                                     .name = stem, .target_name = path.filename().string(), .ffmpeg = ffmpeg, .subs = subs});
  if (!job) co_return media_failure(errors::tool_run_error_text(job.error()));
  Console& console = *context.console;
  // Ctrl+C (or being told to end) pauses: yt-dlp and what it started are stopped, the part files stay.
  const auto timer = context.make_timer();
  video::JobStatus status;
  bool paused = false;
  while (true) {
    const auto wake = co_await timer->next();
    // `paused` lets a second interrupt pass without stopping the job again. The wait of up to 30
    // seconds runs through run_blocking, and the status is read after it, so a job that ended in
    // that time leaves the loop in this same pass.
    if (wake == PassTimer::Wake::Interrupt && !paused) {
      paused = true;
      video::stop_video_job(*job);
      auto wait_for_end = [job = *job] { return video::wait_video_job(job, std::chrono::seconds(30)); };
      (void)co_await rt::run_blocking(*context.runtime, std::move(wait_for_end));
    }
    status = video::video_job_status(*job);
    if (json) {
      console.print_json({{"downloaded", status.downloaded},
                          {"event", "progress"},
                          {"size", size_json(status.total)},
                          {"speed", media_speed(status.speed)}});
    } else {
      console.err(fmt::format("\r{} / {}  {:.0f} KB/s      ", status.downloaded,
                              status.total ? std::to_string(*status.total) : "?", status.speed / 1024));
    }
    // Tested at the bottom so that the last status is also printed and the code below sees the
    // final state. A job still running after the wait is simply polled again.
    if (!video::is_running(status.state)) break;
  }

  // A pause is a success, not an error. The path is shown because the same command finds the part
  // files under that name and goes on with them.
  if (video::is_stopped(status.state)) {
    const std::string target = utf8::lossy(path.string());
    if (json) {
      console.print_json({{"event", "paused"}, {"path", target}});
    } else {
      console.err("\n");
      console.out(fmt::format("paused. the same command goes on with {}\n", terminal::escape_controls(target)));
    }
    co_return CommandResult{};
  }
  const auto* done = std::get_if<video::Done>(&status.state);
  // The job has ended and wasn't stopped, so a state other than Done is reported as the failure.
  if (!done) co_return media_failure(video::debug_text(status.state));
  // Stands in for a subtitle problem that carries no reason of its own, in the JSON and in the
  // text.
  constexpr const char* kRefused = "the site refused (too many requests)";
  if (json) {
    nlohmann::json problems = nlohmann::json::array();
    // These are notes on single subtitles of a video that was saved, so they go into the result
    // and don't fail the command.
    for (const auto& p : status.subtitles) {
      problems.push_back({{"beside", p.separate_file}, {"code", p.lang}, {"name", p.name}, {"reason", p.reason.value_or(kRefused)}});
    }
    nlohmann::json files = nlohmann::json::array();
    for (const auto& f : status.files) files.push_back(utf8::lossy(f.string()));
    console.print_json({{"event", "done"}, {"path", utf8::lossy(done->path.string())}, {"subtitle_problems", problems},
                        {"subtitles", files}});
  } else {
    console.err("\n");
    std::string text = "saved " + terminal::escape_controls(utf8::lossy(done->path.string())) + "\n";
    for (const auto& f : status.files) text += "saved " + terminal::escape_controls(utf8::lossy(f.string())) + "\n";
    for (const auto& p : status.subtitles) {
      const auto name = terminal::escape_controls(p.name);
      const auto lang = terminal::escape_controls(p.lang);
      // separate_file marks subtitles that did arrive but lie beside the video; the others were
      // not downloaded, and those get the reason.
      text += p.separate_file
                  ? fmt::format("subtitles in {} ({}) came on a second try: beside the video, not in it\n", name, lang)
                  : fmt::format("subtitles in {} ({}) couldn't be downloaded: {}\n", name, lang,
                                terminal::escape_controls(p.reason.value_or(kRefused)));
    }
    console.out(text);
  }
  co_return CommandResult{};
}

asio::awaitable<CommandResult> gallery_get(const GalleryGet& command, bool json, CommandContext& context) {
  co_await choose_adapter(command.adapter, context);
  const auto folder = tools::tools_folder();
  if (!folder) co_return media_failure("no data folder");
  const auto tools_folder = *folder;
  // Looked up before the program, because the message serves both outcomes: part of the error when
  // there is no other copy, or a notice when there is one.
  const auto message = outdated_gallery_message(tools::registered_gallery_dl_too_old(tools_folder));
  const auto program = tools::installed_gallery_dl(tools_folder);
  if (!program) co_return media_failure(gallery_missing_error(message));
  Console& console = *context.console;
  if (message) console.err(fmt::format("{}: using ZARO's own copy, {}\n", *message, program->version));

  const auto gallery_dl = *program;
  const auto address = command.url;
  // Asked before the job starts, so an address gallery-dl can't read fails without a run. A failed
  // question and a clear no are separate errors.
  auto ask_gallery_dl = [=] { return gallery::supports_address(gallery_dl, address); };
  auto supported = co_await rt::run_blocking(*context.runtime, std::move(ask_gallery_dl));
  if (!supported) co_return media_failure(errors::tool_run_error_text(supported.error()));
  if (!*supported) co_return media_failure("gallery-dl can't read this address");
  const auto parsed = url::Url::parse(address);
  if (!parsed) co_return media_failure(std::string(parsed.error().message()));
  // The download goes into a folder of its own, named from the address, inside the output folder.
  const fs::path target = command.output / gallery::folder_name_for(*parsed);

  auto job = gallery::run_gallery_dl(gallery_dl, address, target, {.limit = command.limit});
  if (!job) co_return media_failure(errors::tool_run_error_text(job.error()));
  // One snapshot is taken before the loop, so a job that has already ended skips the wait. After
  // the loop `status` holds the final state, and the code below reads just that.
  auto status = gallery::snapshot(*job);
  while (video::is_running(status.state)) {
    if (!json) console.err(fmt::format("\r{} bytes so far", status.downloaded));
    co_await sleep_for(kJobPoll);
    status = gallery::snapshot(*job);
  }
  if (!json) console.err("\n");
  // The log goes to the error stream with --json too. Its lines come from the tool, so control
  // characters are escaped first.
  for (const auto& line : status.log) console.err(terminal::escape_controls(line.text) + "\n");
  // Gallery jobs use the same state types as video jobs, so Done and Failed are the video ones.
  if (const auto* done = std::get_if<video::Done>(&status.state)) {
    if (json) {
      console.print_json({{"bytes", status.downloaded}, {"folder", utf8::lossy(done->path.string())}});
    } else {
      console.out("saved into " + terminal::escape_controls(utf8::lossy(done->path.string())) + "\n");
    }
    co_return CommandResult{};
  }
  if (const auto* failed = std::get_if<video::Failed>(&status.state)) co_return media_failure(failed->message);
  // Reached when the job ended as neither Done nor Failed; unlike a paused video-get, this is
  // reported as an error.
  co_return media_failure("stopped");
}

}  // namespace cli
