/*
 * Starts gallery-dl for an address and follows it on a detached thread until it ends or is
 * stopped. The thread turns output lines into counts, bytes and speed, then writes the final state
 * and signals the job's end. Callers hold a handle to the shared state, through which they read
 * snapshots, stop the run or wait for it. Whoever sets the taken flag first, the follower or a
 * stop, decides how the run ends.
 */
#include "tools/gallery/gallery_job.h"

#include "core/url.h"
#include "core/utf8.h"
#include "core/version.h"
#include "engine/files/naming.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <thread>

namespace gallery {

// Owned jointly by the job's copies and the follower thread, so it outlives whichever goes first.
// slot_mu guards process and taken. A stop holds slot_mu while it marks the status, so code
// holding status.mu must not go on to take slot_mu.
struct GalleryShared {
  video::SharedStatus status;
  GalleryCounts counts;  // under status.mu
  std::mutex slot_mu;
  std::unique_ptr<proc::ToolProcess> process;
  bool taken = false;  // stopped or reaped
};

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kLinePiece = 65536;
constexpr auto kExitPoll = std::chrono::milliseconds(100);
constexpr auto kSettle = std::chrono::milliseconds(50);
constexpr std::string_view kProductAddress = "https://zaro.example/";

// Reads the output to its end first, then polls for the exit code, then writes the result. The
// parameters are owned by this thread, which keeps the cookie file object alive while gallery-dl
// runs.
void follow_run(proc::ToolProcess::Output output, std::shared_ptr<GalleryShared> shared, fs::path folder,
                std::unique_ptr<proc::CookieFile> cookie_file, std::shared_ptr<video::JobEnd> end) {
  const auto started = std::chrono::steady_clock::now();
  std::string line;
  const auto take_line = [&] {
    std::string text = utf8::lossy(line);
    line.clear();
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    const bool skipped = text.starts_with("# ");
    // A line counts when it starts with "# " (a file already there) or is an absolute path (a file
    // saved); other output is ignored.
    if (!skipped && (text.empty() || !fs::path(text).is_absolute())) return;
    std::lock_guard lock(shared->status.mu);
    auto& s = shared->status.status;
    if (skipped) {
      ++shared->counts.already_there;
    } else {
      ++shared->counts.saved;
      std::error_code ec;
      const auto size = fs::file_size(text, ec);
      // A file whose size can't be read still counts as saved but adds no bytes.
      s.downloaded += ec ? 0 : size;
      // Past the limit the list stops growing while the counts and bytes go on.
      if (s.files.size() < kMaxFilesRecorded) s.files.emplace_back(text);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // An average since the start, not a momentary rate. The half-second floor tames the first
    // lines: 1 MB after 0.1 s shows as 2 MB/s.
    s.speed = static_cast<double>(s.downloaded) / std::max(seconds, 0.5);
  };
  (void)proc::read_output(output, [&](std::string_view piece) {
    for (const char c : piece) {
      line.push_back(c);
      // Output without line ends is cut at kLinePiece bytes, so the buffer stays bounded.
      if (c == '\n' || line.size() >= kLinePiece) take_line();
    }
    return true;
  });
  // The last line may come without a line end.
  if (!line.empty()) take_line();
  output = {};

  // Finishing: a stopped run keeps its status and gets no summary.
  std::optional<std::string> failure;
  bool stopped = false;
  {
    std::unique_lock lock(shared->slot_mu);
    for (;;) {
      // Tested before process is touched, because a stop has moved the pointer out by then.
      if (shared->taken) {
        stopped = true;
        break;
      }
      auto code = shared->process->exit_code();
      if (!code) {
        failure = code.error().message();
        break;
      }
      if (*code) {
        std::this_thread::sleep_for(kSettle);  // a late error line is still seen
        if (**code != 0) failure = proc::describe(shared->process->failure());
        break;
      }
      // The lock is released during the wait so that a stop can get in between polls.
      lock.unlock();
      std::this_thread::sleep_for(kExitPoll);
      lock.lock();
    }
    // From here a stop returns early and can't overwrite the result written below.
    shared->taken = true;
    shared->process.reset();
  }
  if (!stopped) {
    std::lock_guard lock(shared->status.mu);
    auto& s = shared->status.status;
    s.speed = 0;
    const auto c = shared->counts;
    s.log.push_back({std::chrono::system_clock::now(), "gallery-dl saved " + std::to_string(c.saved) + " files (" +
                                                           std::to_string(c.already_there) + " already there)"});
    // A failed run that saved or found at least one file still ends as Done, with the failure in
    // the log; with no files at all it is Failed.
    if (!failure) {
      s.state = video::Done{folder};
    } else if (c.saved + c.already_there > 0) {
      s.log.push_back({std::chrono::system_clock::now(), "Some files failed: " + *failure});
      s.state = video::Done{folder};
    } else {
      s.state = video::Failed{*failure};
    }
  }
  // Released before finish(), so that a waiter wakes after this thread has let go of the cookie
  // file.
  cookie_file.reset();
  end->finish();
}

}  // namespace

std::string default_user_agent() {
  return "ZaroDownload/" + std::string(build::kVersion) + " (+" + std::string(kProductAddress) + ") gallery-dl";
}

// An unreadable version is taken as recent enough for both options. 1.25.0 gives {false, true}.
std::pair<bool, bool> version_features(std::string_view version) {
  const auto parsed = tools::parse_version(version);
  if (!parsed) return {true, true};
  return {*parsed >= tools::ToolVersion{1, 27, 1}, *parsed >= tools::ToolVersion{1, 24, 0}};
}

std::expected<GalleryJob, proc::ToolError> run_gallery_dl(const tools::Installed& gallery_dl, const std::string& address,
                                                          const fs::path& folder, const GalleryOptions& options,
                                                          const proc::PageRequest& request) {
  std::vector<std::string> args = {"--directory", utf8::lossy(folder.string()), "--sleep", "1"};
  // A limit of 20 becomes the range "1-20".
  if (options.limit && *options.limit != 0) args.insert(args.end(), {"--range", "1-" + std::to_string(*options.limit)});
  if (options.rate && *options.rate != 0) args.insert(args.end(), {"--limit-rate", std::to_string(*options.rate)});
  auto extras = proc::request_extras(request, address);
  if (!extras) return std::unexpected(extras.error());
  std::optional<std::string> agent;
  // Takes the user agent out of the page request's arguments, because its option depends on the
  // version below, and drops the referrer with its value. The rest pass through in order.
  for (std::size_t i = 0; i < extras->args.size(); ++i) {
    const auto& a = extras->args[i];
    const bool has_value = i + 1 < extras->args.size();
    if (a == "--referer" && has_value) {
      ++i;  // gallery-dl gets no referrer
    } else if (a == "--user-agent" && has_value) {
      agent = extras->args[++i];
    } else {
      args.push_back(a);
    }
  }
  const auto [no_input, user_agent_option] = version_features(gallery_dl.version);
  (void)no_input;  // the command builder adds it
  const std::string ua = agent.value_or(default_user_agent());
  if (user_agent_option) {
    args.insert(args.end(), {"--user-agent", ua});
  } else {
    args.insert(args.end(), {"-o", "user-agent=" + ua});
  }
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return std::unexpected(proc::ToolError::start("gallery-dl", ec));
  auto command = proc::gallery_dl_command(gallery_dl, args, address);
  if (!command) return std::unexpected(command.error());
  auto process = proc::ToolProcess::spawn(*command, "gallery-dl");
  if (!process) return std::unexpected(process.error());
  // The output is taken before the process moves into the shared state: the follower reads it
  // without slot_mu, which a stop needs.
  auto output = (*process)->take_output();
  auto shared = std::make_shared<GalleryShared>();
  shared->process = std::move(*process);
  GalleryJob job{shared, std::make_shared<video::JobEnd>()};
  std::thread(follow_run, std::move(output), shared, folder, std::move(extras->cookie_file), job.end).detach();
  return job;
}

video::JobStatus snapshot(const GalleryJob& job) { return video::copy_status(job.shared->status); }

GalleryCounts counts(const GalleryJob& job) {
  std::lock_guard lock(job.shared->status.mu);
  return job.shared->counts;
}

void stop_gallery_job(const GalleryJob& job) {
  // Declared outside the locked block, so the process object is destroyed after slot_mu is
  // released.
  std::unique_ptr<proc::ToolProcess> process;
  {
    std::lock_guard lock(job.shared->slot_mu);
    if (job.shared->taken) return;
    job.shared->taken = true;
    process = std::move(job.shared->process);
    if (process) process->kill_group();
    // Marked while slot_mu is held: the follower can't see taken and signal the end before the
    // status says stopped.
    video::mark_stopped(job.shared->status);
  }
}

bool wait_gallery_job(const GalleryJob& job, std::chrono::milliseconds limit) { return job.end->wait_for(limit); }

std::expected<bool, proc::ToolError> supports_address(const tools::Installed& gallery_dl, const std::string& address) {
  auto command = proc::gallery_dl_command(gallery_dl, {"--extractor-info"}, address);
  if (!command) return std::unexpected(command.error());
  auto run = proc::run_captured(*command, "gallery-dl", std::chrono::seconds(30));
  if (run) return true;
  const std::string text = proc::describe(run.error());
  // Only these two messages of a Failed run mean "no"; other failures, such as a run that couldn't
  // start, go back as errors.
  if (run.error().kind == proc::ToolError::Kind::Failed &&
      (text.find("Unsupported URL") != std::string::npos || text.find("No suitable extractor found") != std::string::npos)) {
    return false;
  }
  return std::unexpected(run.error());
}

std::string folder_name_for(const url::Url& address) {
  std::string host(address.host());
  while (host.starts_with("www.")) host.erase(0, 4);
  if (host.empty()) host = "gallery";
  std::string segment;
  std::string_view path = address.path();
  while (!path.empty()) {
    const auto slash = path.rfind('/');
    const auto last = slash == std::string_view::npos ? path : path.substr(slash + 1);
    if (!last.empty()) {
      // Decoded after the split, so an encoded slash doesn't divide the segment.
      segment = utf8::lossy(url::percent_decode(last));
      break;
    }
    if (slash == std::string_view::npos) break;
    path = path.substr(0, slash);
  }
  std::replace(segment.begin(), segment.end(), '_', ' ');
  return naming::sanitize_file_name(segment.empty() ? host : host + " - " + segment);
}

}  // namespace gallery
