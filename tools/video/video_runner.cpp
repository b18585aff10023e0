/*
 * Carries a planned download through up to five attempts and puts the result in place. Each
 * attempt gets the page's information from an earlier look-up or a new one, adapts it to the
 * servers that can be reached, writes it to a scratch file and lets yt-dlp download from that.
 * After a failure next_attempt changes the state the attempts share and decides whether to go on;
 * after a success end_step collects the subtitles, moves the files out and sets Done. A stop may
 * come at any moment, so final states are written under the status lock and only when the job
 * isn't stopped.
 */
#include "tools/video/video_runner.h"

#include "core/ascii.h"
#include "core/utf8.h"
#include "engine/files/naming.h"
#include "tools/internal/private_folder.h"
#include "tools/process/tool_commands.h"
#include "tools/servers/reroute.h"
#include "tools/video/download_run.h"
#include "tools/video/video_helpers.h"

#include <fcntl.h>
#include <nlohmann/json.hpp>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <expected>
#include <cstdlib>
#include <fstream>
#include <set>
#include <thread>

namespace video {
namespace {

namespace fs = std::filesystem;

// The upper bound for all retry rules together, whichever of them asked for the next attempt.
constexpr int kAttempts = 5;
constexpr auto kLookupLimit = std::chrono::seconds(90);
constexpr std::uint64_t kDefaultSubsWait = 20;
constexpr std::uint64_t kLongestSubsWait = 7 * 24 * 3600;  // beyond that the clock's sums get silly
// The longest nap while waiting, and so about the longest time a stop goes unnoticed there.
constexpr auto kStopPoll = std::chrono::milliseconds(100);
// A piece of yt-dlp's own error text. next_attempt searches the message for it, so the wording has
// to match yt-dlp's.
constexpr std::string_view kMissingFormat = "Requested format is not available";
constexpr std::string_view kLookAgain = "; looking the page up again";

// Together with the process id it gives the information files of parallel jobs different names.
std::atomic<std::uint64_t> info_counter{0};

// Takes the status lock itself, so it must not be called by code that already holds it.
bool stopped(const SharedStatus& status) {
  std::lock_guard lock(status.mu);
  return is_stopped(status.status.state);
}

// "+30" gives 30 and "0" gives no wait. An unset or empty value, "abc", "5s", "-1" or a number too
// big for 64 bits gives the default of 20; a number that fits but exceeds a week is cut to a week.
std::uint64_t subs_retry_seconds() {
  const char* value = std::getenv("VORQ_SUBS_RETRY_SECS");
  if (!value) return kDefaultSubsWait;
  std::string_view text = value;
  if (text.starts_with('+')) text.remove_prefix(1);
  std::uint64_t seconds = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), seconds);
  // The number has to reach to the end of the text, which is what refuses "5s" after its 5 was
  // read.
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return kDefaultSubsWait;
  return std::min(seconds, kLongestSubsWait);
}

// Waits the seconds unless the job is stopped meanwhile; false when it was.
bool wait_unless_stopped(const SharedStatus& status, std::uint64_t seconds) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < until) {
    if (stopped(status)) return false;
    // The last nap is cut to the time that is left. Should that time have just run out, the
    // negative duration returns at once.
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(kStopPoll, until - std::chrono::steady_clock::now()));
  }
  // Asked once more, for a stop during the last nap or when the wait is zero seconds and the loop
  // never ran.
  return !stopped(status);
}

// What one attempt came to. An attempt counts as a failure until it is marked otherwise, and
// `message`, `from_earlier` and `adapted` are what next_attempt decides by.
struct Attempt {
  enum class End { Success, Stopped, Failure } end = End::Failure;
  std::string message{};
  bool from_earlier = false;
  // True when the reroute replaced a server or left a format out, so that a failure may come from
  // that change rather than from the page.
  bool adapted = false;
  fs::path file{};
  std::optional<std::string> format{};
  std::vector<SubtitleIssue> report{};
  bool stopped_in_subtitles = false;
};

Attempt fail(Attempt a, std::string message) {
  a.end = Attempt::End::Failure;
  a.message = std::move(message);
  return a;
}

// MPEG-TS packets are 188 bytes long and each begins with the sync byte 0x47: three of them at the
// file's start (two in a file of fewer) tell the stream apart from an MP4, WebM or Matroska file.
bool holds_mpeg_ts(const fs::path& file) {
  constexpr std::size_t kPacket = 188;
  std::ifstream in(file, std::ios::binary);
  // 377 bytes are just enough to reach the offsets 0, 188 and 376, where three packets begin. A
  // file of 300 bytes is tested at 0 and 188; one of 188 bytes or fewer, or one that can't be
  // opened, is not taken for a stream.
  char bytes[2 * kPacket + 1] = {};
  in.read(bytes, sizeof bytes);
  const auto got = static_cast<std::size_t>(in.gcount());
  if (got <= kPacket) return false;
  for (std::size_t at = 0; at < got; at += kPacket)
    if (bytes[at] != 0x47) return false;
  return true;
}

// yt-dlp without ffmpeg saves a stream sent in pieces (HLS) as the MPEG-TS it came in, under the
// format's own extension (.mp4): such a file takes the name of what it holds, and the log says
// why. The error text when it cannot be renamed.
std::optional<std::string> name_by_content(fs::path& file, SharedStatus& status) {
  if (ascii::lower(file.extension().string()) == ".ts" || !holds_mpeg_ts(file)) return std::nullopt;
  // "Clip.mp4" becomes "Clip.ts", or a free name like it when that one is taken.
  const fs::path renamed = naming::free_name_in(file.parent_path(), utf8::lossy(file.stem().string()) + ".ts");
  std::error_code ec;
  fs::rename(file, renamed, ec);
  if (ec) {
    return utf8::lossy(file.string()) + " holds an MPEG-TS stream and could not be renamed to " +
           utf8::lossy(renamed.filename().string()) + ": " + ec.message();
  }
  push_log(status, "The video came as an MPEG-TS stream, which needs ffmpeg to become an MP4 file; saved as " +
                       utf8::lossy(renamed.filename().string()));
  // Changed only once the rename has worked. The caller's path then carries the new extension, by
  // which publish later chooses the final name.
  file = renamed;
  return std::nullopt;
}

// What the attempts hand on to each other. next_attempt changes it between attempts, and the flags
// keep a rule from firing without end.
struct RunnerState {
  std::vector<std::string> args;
  // Servers that failed in earlier attempts; the reroute of each later attempt is given them.
  std::set<std::string> avoided;
  // Once false, the page's own servers are used unchanged for the rest of the job.
  bool filtering = true;
  bool looked_up_again = false;
  // The relaxed selector once one was chosen. It blocks a second relaxing and makes end_step log
  // what came instead.
  std::optional<std::string> fallback;
  std::string last_error = "yt-dlp stopped";
  std::optional<std::string> earlier;
};

// Puts no quotes around anything: a and b give "a, b".
std::string quoted_list(const std::vector<std::string>& items) {
  std::string out;
  for (const auto& i : items) out += (out.empty() ? "" : ", ") + i;
  return out;
}

// The second subtitle try and the report.
std::vector<SubtitleIssue> subtitle_report(const RunnerInput& input, const RunOutcome& run, const nlohmann::json& info,
                                           const fs::path& info_file, SharedStatus& status, ProcessSlot& slot,
                                           RunFiles& files, bool& stopped_out) {
  // A failure without a reason stands for too many requests, which is why the log line below fills
  // in that text.
  const auto first = subtitle_failures(run.warnings);
  for (const auto& [lang, reason] : first) {
    push_log(status, "Subtitles in " + lang + " couldn't be downloaded: " +
                         reason.value_or("the site refused (too many requests)"));
  }
  // Starts as the full first list, so a second try that can't start or ends with an error leaves
  // every language reported as failed.
  auto still = first;
  if (!first.empty() && input.subs_run) {
    const auto seconds = subs_retry_seconds();
    push_log(status, "Asking for the subtitles again in " + std::to_string(seconds) + " s");
    if (!wait_unless_stopped(status, seconds)) {
      stopped_out = true;
      return {};
    }
    std::vector<std::string> args = input.subs_run->base_args;
    args.push_back("--skip-download");
    // Embedding is off here because the video is skipped in this run: the subtitles come as files
    // of their own, and only the languages that failed are asked for.
    Subs again{{}, input.subs_run->automatic, false};
    for (const auto& f : first) again.langs.push_back(f.first);
    const auto extra = subtitle_args(again, input.subs_run->has_ffmpeg);
    args.insert(args.end(), extra.begin(), extra.end());
    const auto second = run_ytdlp_download(input.ytdlp, args, info_file, status, slot, nullptr, &files);
    kill_slot_process(slot);
    if (std::holds_alternative<RunStopped>(second)) {
      stopped_out = true;
      return {};
    }
    if (const auto* outcome = std::get_if<RunOutcome>(&second); outcome && outcome->exit && *outcome->exit == 0) {
      still = subtitle_failures(outcome->warnings);
    }
  }
  std::vector<SubtitleIssue> report;
  // A language that failed twice is reported with the reason of the second try. One that came on
  // the second try is reported only if it should have been embedded, with the last value true: the
  // video was finished without it and the subtitle lies beside it.
  for (const auto& [lang, reason] : first) {
    const auto it = std::find_if(still.begin(), still.end(), [&](const auto& s) { return s.first == lang; });
    if (it != still.end()) {
      report.push_back({lang, subtitle_display_name(info, lang), it->second, false});
      continue;
    }
    push_log(status, "Subtitles in " + lang + " came on the second try");
    if (input.subs_run && input.subs_run->embed) report.push_back({lang, subtitle_display_name(info, lang), reason, true});
  }
  return report;
}

Attempt one_attempt(const RunnerInput& input, RunnerState& state, SharedStatus& status, ProcessSlot& slot,
                    RunFiles& files) {
  Attempt a;
  nlohmann::json info;
  bool have_info = false;
  // Taken out of the state as it is used, so a retry after a failure always looks the page up
  // afresh.
  if (auto earlier = std::exchange(state.earlier, std::nullopt)) {
    // With exceptions turned off, text that isn't JSON gives a discarded value, and the attempt
    // goes on to a new look-up.
    info = nlohmann::json::parse(*earlier, nullptr, false);
    if (!info.is_discarded()) {
      push_log(status, "Downloading from the page's earlier look-up");
      a.from_earlier = true;
      have_info = true;
    }
  }
  if (!have_info) {
    std::vector<std::string> args = {"-J", "--no-playlist", "--no-warnings"};
    args.insert(args.end(), input.request_args.begin(), input.request_args.end());
    auto looked = proc::run_ytdlp(input.ytdlp, args, input.address, kLookupLimit);
    if (!looked) return fail(std::move(a), proc::describe(looked.error()));
    info = nlohmann::json::parse(looked->output, nullptr, false);
    if (info.is_discarded() || !info.is_object()) return fail(std::move(a), "yt-dlp gave no video information");
    if (looked->without_cookies) {
      push_log(status, "The site offered no format with the browser's cookies; looked the page up without them");
    }
  }

  if (state.filtering) {
    auto checker = servers::new_checker();
    // Has to come before the information is written out, since yt-dlp downloads by what the
    // written file says.
    const auto moved = servers::reroute_formats(info, state.avoided, checker);
    for (const auto& [from, to] : moved.replacements) {
      push_log(status, "The server " + from + " can't be reached; downloading from " + to);
    }
    if (!moved.left_out.empty()) {
      push_log(status, "Not served by the servers this computer can reach, so left out: " + quoted_list(moved.left_out));
    }
    a.adapted = !moved.replacements.empty() || !moved.left_out.empty();
  }

  // The information goes into a private scratch folder, removed with it at the end of the attempt.
  auto folder = tools_temp::ScratchFolder::create("video");
  if (!folder) return fail(std::move(a), "Cannot write the video information: " + folder.error().code.message());
  const fs::path info_file = folder->path() / ("vorq-video-" + std::to_string(::getpid()) + "-" +
                                               std::to_string(info_counter.fetch_add(1)) + ".json");
  // The replace handler puts a substitute character where a string isn't valid UTF-8; the default
  // handler would throw and end the job.
  if (auto written = tools_temp::write_new_file(info_file, info.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
      !written) {
    return fail(std::move(a), "Cannot write the video information: " + written.error().code.message());
  }

  auto tally = new_tally(input.expected_size);
  const auto result = run_ytdlp_download(input.ytdlp, state.args, info_file, status, slot, &tally, &files);
  if (std::holds_alternative<RunStopped>(result)) {
    a.end = Attempt::End::Stopped;
    return a;
  }
  if (const auto* start = std::get_if<RunStartFailure>(&result)) return fail(std::move(a), start->message);
  const auto& run = std::get<RunOutcome>(result);
  // No exit code counts as a failure just as a code other than 0 does.
  if (!run.exit || *run.exit != 0) return fail(std::move(a), run.message);
  std::error_code ec;
  // The path yt-dlp printed comes first. If it is missing or no file is there, the work folder is
  // searched for the name the template would have given.
  if (run.file && fs::is_regular_file(*run.file, ec)) {
    a.file = *run.file;
  } else if (auto found = find_container_file(state.args)) {
    a.file = *found;
  } else {
    return fail(std::move(a), run.file ? "yt-dlp said it saved the file, but it isn't there"
                                       : "yt-dlp didn't say where it saved the file");
  }
  if (auto refused = name_by_content(a.file, status)) return fail(std::move(a), std::move(*refused));
  a.format = run.format;
  bool stopped_in_subs = false;
  // Run while the scratch folder still exists, because the second subtitle try reads the same
  // information file.
  a.report = subtitle_report(input, run, info, info_file, status, slot, files, stopped_in_subs);
  a.stopped_in_subtitles = stopped_in_subs;
  // Also set when a stop came during the subtitle wait: end_step finds the stopped state under the
  // lock and publishes nothing.
  a.end = Attempt::End::Success;
  return a;
}

// The failure rules: true when another attempt follows.
bool next_attempt(const Attempt& a, RunnerState& state, SharedStatus& status, ProcessSlot& slot) {
  // The order of the rules matters. With an exact height chosen and the format missing each time
  // after a reroute, attempt 1 leads to a new look-up, attempt 2 to the nearest lower quality and
  // attempt 3 to the page's own servers; if attempt 4 fails in the same way, the job ends.
  kill_slot_process(slot);
  std::vector<std::string> hosts;
  for (const auto& h : servers::failed_media_hosts(a.message)) {
    // A server already avoided doesn't count again, so the same failing server can't use up the
    // attempts by this rule.
    if (!state.avoided.contains(h)) hosts.push_back(h);
  }
  const auto look_again = [&] {
    push_log(status, a.message + std::string(kLookAgain));
    state.looked_up_again = true;
    return true;
  };
  if (!hosts.empty() && state.filtering) {
    for (const auto& h : hosts) {
      push_log(status, "The server " + h + " couldn't be reached; looking the page up again without it");
      state.avoided.insert(h);
    }
    // looked_up_again stays as it was: dropping a server doesn't use up the one new look-up that
    // the rules below allow.
    return true;
  }
  const bool missing = a.message.find(kMissingFormat) != std::string::npos;
  if (missing && a.adapted && !state.looked_up_again) return look_again();
  if (missing && !state.fallback) {
    const auto f = std::find(state.args.begin(), state.args.end(), "-f");
    if (f != state.args.end() && f + 1 != state.args.end()) {
      if (auto nearest = nearest_quality_selector(*(f + 1))) {
        push_log(status,
                 "The chosen quality isn't offered by the servers this computer can reach; downloading the nearest "
                 "quality below it");
        *(f + 1) = *nearest;
        state.fallback = *nearest;
        return true;
      }
    }
  }
  if (missing) {
    if (a.adapted && state.filtering) {
      push_log(status, "No video the servers this computer can reach serve is left; trying the page's own servers");
      state.filtering = false;
      return true;
    }
    if (a.adapted && !state.looked_up_again) return look_again();
  } else if (a.adapted && !state.looked_up_again) {
    return look_again();
  }
  // Holds at most once, as the earlier answer has been used up and the next attempt makes its own
  // look-up.
  if (a.from_earlier) {
    push_log(status, a.message + std::string(kLookAgain));
    return true;
  }
  return false;
}

// Moves a finished file out of the work folder to `to`, never over a file that is there: a name
// taken meanwhile gives way to the next free one. The path it took, or the error.
std::expected<fs::path, std::string> move_out(const fs::path& from, fs::path to) {
  for (;;) {
    // RENAME_NOREPLACE makes the test for an existing file and the move a single step. With a
    // separate test, another program could create the file in between and lose it.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return to;
    // Kept at once, because the calls that build the error text may change errno.
    const int error = errno;
    if (error != EEXIST) {
      return std::unexpected("Cannot move " + utf8::lossy(from.string()) + " to " + utf8::lossy(to.string()) + ": " +
                             std::generic_category().message(error));
    }
    // The free name may be taken too before the move, hence the loop.
    to = naming::free_name_in(to.parent_path(), utf8::lossy(to.filename().string()));
  }
}

// The finished file takes the target's name (reserved by the job) when it has the target's
// extension, else a free name beside it with its own; each subtitle file follows as the file's
// name with the subtitle's own ending. The file's new path, or the error of the first move that
// failed.
std::expected<fs::path, std::string> publish(const fs::path& file, std::vector<fs::path>& subtitles,
                                             const fs::path& target) {
  const fs::path folder = target.parent_path();
  const fs::path name = file.filename();
  // free_name_in isn't asked when the names are equal, since the job itself holds that name. For
  // the target Clip.mp4, a finished Clip.webm takes Clip.webm or a free name like it.
  const fs::path to = name == target.filename() ? target : naming::free_name_in(folder, utf8::lossy(name.string()));
  auto moved = move_out(file, to);
  if (!moved) return moved;
  const std::string stem = file.stem().string(), new_stem = moved->stem().string();
  for (auto& sub : subtitles) {
    const std::string sub_name = sub.filename().string();
    if (!sub_name.starts_with(stem)) continue;
    // Only the stem is exchanged: if the video Clip.mp4 ended up as Clip-2.mp4, Clip.en.srt
    // becomes Clip-2.en.srt, so players still match the two.
    const std::string wanted = new_stem + sub_name.substr(stem.size());
    fs::path sub_to = folder / wanted;
    std::error_code ec;
    // symlink_status doesn't follow links, so a link that points nowhere also counts as taken. A
    // name held by another running download is avoided even though no file is there yet.
    if (fs::exists(fs::symlink_status(sub_to, ec)) || naming::is_name_reserved(sub_to))
      sub_to = naming::free_name_in(folder, utf8::lossy(wanted));
    auto placed = move_out(sub, sub_to);
    if (!placed) return std::unexpected(placed.error());
    // The list is changed in place, so the caller ends up with the final paths; they are sorted
    // again because the new names may order differently.
    sub = *placed;
  }
  std::sort(subtitles.begin(), subtitles.end());
  return moved;
}

void end_step(const Attempt& a, const RunnerState& state, const fs::path& target, SharedStatus& status,
              ProcessSlot& slot) {
  kill_slot_process(slot);
  if (state.fallback && a.format) push_log(status, "Downloaded " + *a.format + " instead");
  std::error_code ec;
  // Read before publish moves the file, as this path names nothing afterwards.
  const auto size = fs::file_size(a.file, ec);
  std::vector<fs::path> files;
  if (a.file.has_parent_path() && a.file.has_stem()) {
    // The dot belongs to the prefix: for Clip.mp4 it lets Clip.en.srt through but not
    // Clip2.en.srt.
    const std::string prefix = utf8::lossy(a.file.stem().string()) + ".";
    std::error_code list_error;
    for (fs::directory_iterator it(a.file.parent_path(), list_error), end; !list_error && it != end;
         it.increment(list_error)) {
      std::error_code entry_error;
      if (auto sub = tools::pick_subtitle_file(a.file, prefix, &*it, entry_error)) files.push_back(*sub);
    }
    // A listing that broke off gives no subtitles at all rather than a part of them.
    if (list_error) files.clear();
    std::sort(files.begin(), files.end());
  }
  // Under the status lock: a stop either comes first and the files stay in the work folder for the
  // job's clean-up, or finds the job done.
  std::lock_guard lock(status.mu);
  if (is_stopped(status.status.state)) return;
  status.status.speed = 0;
  // An empty target leaves the file where yt-dlp put it.
  auto placed = target.empty() ? std::expected<fs::path, std::string>(a.file) : publish(a.file, files, target);
  if (!placed) {
    status.status.state = Failed{placed.error()};
    return;
  }
  status.status.files = std::move(files);
  status.status.subtitles = a.report;
  // When the size couldn't be read, the figures from the download's progress stay.
  if (!ec) {
    status.status.total = size;
    status.status.downloaded = size;
  }
  // Set under the same lock as the files and sizes, so nobody who sees Done finds the rest
  // unfilled.
  status.status.state = Done{*placed};
}

}  // namespace

void run_video_job(const RunnerInput& input, SharedStatus& status, ProcessSlot& slot, RunFiles& files) {
  RunnerState state;
  state.args = input.download_args;
  state.earlier = input.earlier_lookup;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    const Attempt a = one_attempt(input, state, status, slot, files);
    // Nothing is written here, because the stop has already set the state.
    if (a.end == Attempt::End::Stopped) return;
    if (a.end == Attempt::End::Success) {
      end_step(a, state, input.target, status, slot);
      return;
    }
    state.last_error = a.message;
    if (!next_attempt(a, state, status, slot)) break;
  }
  kill_slot_process(slot);
  std::lock_guard lock(status.mu);
  // A stop that came during the last attempt wins over its error.
  if (is_stopped(status.status.state)) return;
  status.status.speed = 0;
  status.status.state = Failed{state.last_error};
}

// "bv*[height=1080]+ba" becomes "bv*[height<=1080]+ba/bv*+ba/bv*": the same choice up to that
// height, then the best of any height. A selector without an exact height, such as one already
// relaxed, gives nothing.
std::optional<std::string> nearest_quality_selector(const std::string& selector) {
  if (selector.find("[height=") == std::string::npos) return std::nullopt;
  std::string out;
  for (std::size_t i = 0; i < selector.size();) {
    if (selector.compare(i, 8, "[height=") == 0) {
      out += "[height<=";
      i += 8;
    } else {
      out += selector[i++];
    }
  }
  return out + "/bv*+ba/bv*";
}

std::optional<fs::path> find_container_file(const std::vector<std::string>& args) {
  const auto o = std::find(args.begin(), args.end(), "-o");
  if (o == args.end() || o + 1 == args.end()) return std::nullopt;
  std::string text = *(o + 1);
  if (!text.ends_with(".%(ext)s")) return std::nullopt;
  // 8 is the length of ".%(ext)s".
  text.resize(text.size() - 8);
  std::string unescaped;
  for (std::size_t i = 0; i < text.size(); ++i) {
    unescaped += text[i];
    // The second sign of a pair is skipped, which undoes escape_percent: "50%% off" is "50% off"
    // again.
    if (text[i] == '%' && i + 1 < text.size() && text[i + 1] == '%') ++i;
  }
  const fs::path rest(unescaped);
  if (!rest.has_parent_path() || !rest.has_filename()) return std::nullopt;
  static constexpr std::string_view kExts[] = {"mp4", "mkv", "webm", "mov", "m4v", "m4a", "mp3", "opus",
                                               "ogg", "oga", "flac", "wav", "aac", "flv", "3gp"};
  // The most recently written candidate wins, so a file left by an earlier run under another
  // extension gives way to the new one.
  std::optional<fs::path> best;
  std::optional<fs::file_time_type> best_time;
  for (const auto ext : kExts) {
    // The extension is appended and not replaced; replacing it would turn "Part 1.5" into "Part
    // 1.mp4".
    const fs::path candidate = rest.parent_path() / (rest.filename().string() + "." + std::string(ext));
    std::error_code ec;
    if (!fs::is_regular_file(candidate, ec)) continue;
    const auto time = fs::last_write_time(candidate, ec);
    const std::optional<fs::file_time_type> t = ec ? std::nullopt : std::optional(time);
    // Later in the list wins ties; a readable time beats none.
    if (!best || (t && (!best_time || *t >= *best_time)) || (!t && !best_time)) {
      best = candidate;
      best_time = t;
    }
  }
  return best;
}

// "... for 'de': HTTP Error 404: Not Found" gives de with the text after the colon; a reason that
// holds 429 or "too many requests" gives the language with no reason. Lines without the marker or
// the closing quote are passed over.
std::vector<std::pair<std::string, std::optional<std::string>>> subtitle_failures(const std::vector<std::string>& lines) {
  static constexpr std::string_view kMarker = "Unable to download video subtitles for '";
  std::vector<std::pair<std::string, std::optional<std::string>>> out;
  for (const auto& line : lines) {
    const auto at = line.find(kMarker);
    if (at == std::string::npos) continue;
    const auto start = at + kMarker.size();
    const auto quote = line.find('\'', start);
    if (quote == std::string::npos) continue;
    const std::string lang = line.substr(start, quote - start);
    std::string_view rest = std::string_view(line).substr(quote + 1);
    while (rest.starts_with(':')) rest.remove_prefix(1);
    const std::string reason(ascii::trim(rest));
    std::optional<std::string> kept = reason;
    if (reason.find("429") != std::string::npos || ascii::lower(reason).find("too many requests") != std::string::npos) {
      kept = std::nullopt;
    }
    // The first line about a language counts; later ones don't change its reason.
    if (std::none_of(out.begin(), out.end(), [&](const auto& e) { return e.first == lang; })) out.emplace_back(lang, kept);
  }
  return out;
}

// Real subtitles are searched before automatic captions, and only the first track of the language
// is looked at. A missing or non-text name leads on to the next map, while a blank one gives the
// code at once.
std::string subtitle_display_name(const nlohmann::json& info, const std::string& code) {
  for (const char* key : {"subtitles", "automatic_captions"}) {
    if (!info.is_object()) break;
    const auto map = info.find(key);
    if (map == info.end() || !map->is_object()) continue;
    const auto tracks = map->find(code);
    if (tracks == map->end() || !tracks->is_array() || tracks->empty()) continue;
    const auto& first = tracks->front();
    if (!first.is_object()) continue;
    const auto name = first.find("name");
    if (name == first.end() || !name->is_string()) continue;
    const auto trimmed = ascii::trim(name->get_ref<const std::string&>());
    return trimmed.empty() ? code : std::string(trimmed);
  }
  return code;
}

}  // namespace video
