/*
 * Checks from background threads that a first frame arrives in time and, if it doesn't, leaves a
 * marker for the next start and replaces the process with a new one. run_watch polls the shared
 * frame clock and the atomic flags, watch_step decides, and first_frame_seen calls the watches off
 * by setting its flag. A lost device leads to the same restart through device_lost.
 * restart_program saves, spawns the successor and exits, in that order. The hooks have no lock, so
 * they must be set before a watch starts.
 */
#include "ui/renderer/first_frame_watch.h"

#include <pthread.h>
#include <spawn.h>
#include <unistd.h>

#include <charconv>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>

#include "core/ascii.h"
#include "core/log.h"
#include "ui/renderer/frame_clock.h"
#include "ui/renderer/markers.h"
#include "ui/renderer/process_clock.h"
#include "ui/renderer/renderer_choice.h"

extern char** environ;

namespace renderer {
namespace {

using Clock = std::chrono::steady_clock;

logging::Logger watch_log() { return logging::get("zarodownload::renderer"); }
logging::Logger gpu_log() { return logging::get("zarodownload::renderer::gpu"); }

RendererHooks& hooks_slot() {
  static RendererHooks hooks;
  return hooks;
}

// Guards target_slot(), which set_restart_target writes and spawn_again copies, possibly on
// different threads.
std::mutex& target_mutex() {
  static std::mutex m;
  return m;
}
RestartTarget& target_slot() {
  static RestartTarget t;
  return t;
}

// Starts a detached thread with a kernel name of at most 15 bytes; false when it cannot start.
bool start_named(const char* kernel_name, std::function<void()> body) {
  try {
    // kernel_name is captured as a bare pointer and read after this function may have returned, so
    // callers must pass a string that outlives the thread, as the literals below do.
    std::thread t([kernel_name, body = std::move(body)] {
      pthread_setname_np(pthread_self(), kernel_name);
      body();
    });
    t.detach();
    return true;
  } catch (const std::system_error& e) {
    watch_log().warn("the {} thread could not start: {}", kernel_name, e.what());
    return false;
  }
}

// still_watched is asked from the first poll on, so its flag must be set before the watch starts,
// or the thread ends at once. There is no overall timeout: while the clock was never started, the
// watch goes on waiting.
void run_watch(std::chrono::seconds limit, const std::function<bool()>& still_watched,
               const std::function<void()>& fire) {
  auto& flags = watch_flags();
  for (;;) {
    switch (watch_step(frame_clock().read(Clock::now()), flags.first_frame_seen.load(), still_watched(), limit)) {
      case WatchStep::end: return;
      case WatchStep::fire: fire(); return;
      case WatchStep::wait: std::this_thread::sleep_for(kWatchPoll); break;
    }
  }
}

std::optional<std::string> read_text(const std::optional<std::filesystem::path>& path) {
  if (!path) return std::nullopt;
  std::ifstream in(*path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return std::move(text).str();
}

// Runs the save hook on its own thread and waits for it until the deadline; a save that hangs
// does not hold the restart.
void save_with_deadline() {
  const auto& save = renderer_hooks().save_before_restart;
  if (!save) return;
  const auto deadline = Clock::now() + kRestartSaveDeadline;
  struct Done {
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
  };
  // Shared ownership keeps the mutex and the condition variable alive for a save that finishes
  // after this function has given up and returned.
  auto done = std::make_shared<Done>();
  try {
    std::thread([save, deadline, done] {
      save(deadline);
      std::lock_guard lock(done->m);
      done->done = true;
      done->cv.notify_all();
    }).detach();
  } catch (const std::system_error&) {
    // With no thread to be had, the save runs here, and only the hook's own respect for the
    // deadline limits the wait.
    save(deadline);
    return;
  }
  std::unique_lock lock(done->m);
  // The done flag covers a save that finishes before this wait begins, whose notification would
  // find nobody waiting.
  if (!done->cv.wait_until(lock, deadline, [&] { return done->done; })) {
    watch_log().error("the list was not saved within {} s before the restart", kRestartSaveDeadline.count());
  }
}

bool spawn_again() {
  RestartTarget target;
  {
    std::lock_guard lock(target_mutex());
    target = target_slot();
  }
  std::error_code ec;
  const std::filesystem::path program =
      target.program.empty() ? std::filesystem::read_symlink("/proc/self/exe", ec) : target.program;
  if (ec || program.empty()) return false;
  std::vector<std::string> args{program.string()};
  // The arguments of the running process are not carried over, so with the default target a
  // /renderer switch doesn't reach the new one.
  args.insert(args.end(), target.args.begin(), target.args.end());
  std::vector<char*> argv;
  // argv points into the strings of args, so args must be complete by now; a later insertion could
  // move them and leave the pointers dangling.
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (char** e = environ; e && *e; ++e) {
    // 14 is the length of the name with its equals sign, so a longer name such as VORQ_RENDERER_X
    // is kept. Passing the override on would make the new process pick the renderer that has just
    // failed.
    if (std::strncmp(*e, "VORQ_RENDERER=", 14) != 0) envp.push_back(*e);
  }
  envp.push_back(nullptr);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
  // The new program gets the standard streams only: a socket of this one (a peer's connection,
  // the accessibility bus) held open by it would keep its peer waiting for an end that never comes.
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addclosefrom_np(&files, 3);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, program.c_str(), &files, &attr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&files);
  posix_spawnattr_destroy(&attr);
  // posix_spawn returns its error number directly instead of setting errno. Zero says that the
  // program was started, not that it went on to draw.
  return rc == 0;
}

}  // namespace

WatchFlags& watch_flags() {
  static WatchFlags flags;
  return flags;
}

void set_renderer_hooks(RendererHooks hooks) { hooks_slot() = std::move(hooks); }
const RendererHooks& renderer_hooks() { return hooks_slot(); }

WatchStep watch_step(std::optional<Clock::duration> counted, bool first_frame_seen, bool still_watched,
                     Clock::duration limit) {
  // The end conditions come first, so a frame that arrives after the limit but before the next
  // poll still prevents the restart. The limit itself fires: with a limit of 10 s, 9.9 s counted
  // means wait and 10 s means fire.
  if (first_frame_seen || !still_watched) return WatchStep::end;
  if (counted && *counted >= limit) return WatchStep::fire;
  return WatchStep::wait;
}

void start_gpu_watch() {
  start_named("first-frame", [] {
    run_watch(kGpuWatchLimit, [] { return watch_flags().attempt_is_gpu.load(); }, [] {
      const std::string text = fmt::format("{} drew no first frame within {} s ({} s after start)", kGpuName,
                                           kGpuWatchLimit.count(), seconds_since_process_start());
      write_failure(DrawFailure::no_first_frame, text);
      // If the starting marker stayed, apply_startup_markers in the next process would overwrite
      // the record just written with "ended-early".
      remove_starting_marker();
      restart_program(text);
    });
  });
}

void start_opengl_watch() {
  // Renderer time, not wall time: a slow start of the program's own record never counts against
  // OpenGL, so one slow start cannot mark it slow for good.
  start_named("gl-first-frame", [] {
    run_watch(kOpenGlWatchLimit, [] { return watch_flags().opengl_armed.load(); }, [] {
      const std::string text = fmt::format(
          "OpenGL drew no first frame within {} s (a legacy driver): the software renderer starts instead",
          kOpenGlWatchLimit.count());
      watch_log().warn("{}", text);
      write_opengl_slow(text);
      restart_program(text);
    });
  });
}

void first_frame_seen(bool frame_completed, bool test_no_first_frame) {
  // Runs on each call, before the early return, so that counting goes on after a pause; once the
  // clock is frozen this has no effect.
  frame_clock_resume();
  auto& flags = watch_flags();
  if (flags.first_frame_seen.load() || !frame_completed || test_no_first_frame) return;
  const auto counted = frame_clock_read();
  frame_clock().freeze();
  flags.first_frame_seen = true;
  if (const auto& drawn = renderer_hooks().first_frame_drawn) drawn();
  const std::string clock_part =
      counted ? fmt::format(" ({} ms of it counted for the API)", counted->count()) : std::string();
  watch_log().info("first frame drawn, {} ms after start{}", milliseconds_since_process_start(), clock_part);
  // From here on, an abrupt end of the process is no longer taken for a start that failed to draw.
  remove_starting_marker();
}

bool second_loss_within_window(std::optional<std::string_view> lost_file, std::int64_t now_seconds) {
  if (!lost_file) return false;
  const std::string_view text = ascii::trim(*lost_file);
  std::int64_t previous = 0;
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), previous);
  // Only a complete decimal number is accepted. "1000x" stops ptr before the end, and such a file
  // counts as no earlier loss.
  if (text.empty() || ec != std::errc{} || ptr != text.data() + text.size()) return false;
  const std::int64_t gap = now_seconds > previous ? now_seconds - previous : 0;
  // With 1000 stored, a loss at 1599 has a gap of 599 and counts, while one at 1600 doesn't. A
  // stored time later than now gives gap 0 and counts too.
  return gap <= 599;
}

void device_lost(std::string_view reason_name, std::string_view message) {
  if (reason_name == "Destroyed" && !watch_flags().loss_simulated.load()) return;
  const std::string text = fmt::format("the graphics card was lost ({}: {})", reason_name, message);
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  const std::int64_t now = std::max<std::int64_t>(0, std::chrono::duration_cast<std::chrono::seconds>(since_epoch).count());
  const auto lost_path = marker_path("lost");
  const auto previous = read_text(lost_path);
  // A second loss in the window writes a failure record, which the next start reads, and leaves
  // the stored time alone. A first or late loss only stores its time for the next comparison.
  if (second_loss_within_window(previous ? std::optional<std::string_view>(*previous) : std::nullopt, now)) {
    write_failure(DrawFailure::lost_twice, text + ", twice within 10 minutes");
  } else if (lost_path) {
    std::ofstream(*lost_path, std::ios::binary | std::ios::trunc) << now;
  }
  gpu_log().error("{}", text);
  restart_program(text);
}

void set_restart_target(RestartTarget target) {
  std::lock_guard lock(target_mutex());
  target_slot() = std::move(target);
}

void restart_program(std::string_view reason) {
  watch_log().warn("{}: starting ZARO again", reason);
  save_with_deadline();
  // A failed spawn is only logged: the process ends either way.
  if (!spawn_again()) watch_log().error("ZARO couldn't start again");
  if (const auto& closing = renderer_hooks().note_closing) closing();
  logging::flush();
  // _Exit runs no static destructors or atexit handlers, so detached threads that are still
  // running don't lose the objects they use. It also means that the log must be flushed explicitly
  // beforehand.
  std::_Exit(1);
}

}  // namespace renderer
