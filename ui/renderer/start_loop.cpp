/*
 * Opens a window on one candidate renderer after another until one runs, and keeps a process-wide
 * record of whether the SDL renderer draws. Each attempt sets the shared watch flags and calls
 * window::run_window, whose callback reports the renderer before it makes the application. An
 * error before that callback leads to the next candidate, and one after it ends the loop.
 */
#include "ui/renderer/start_loop.h"

#include <atomic>
#include <cstdlib>
#include <mutex>

#include "core/log.h"
#include "ui/renderer/first_frame_watch.h"
#include "ui/renderer/frame_clock.h"
#include "ui/renderer/markers.h"
#include "ui/renderer/process_clock.h"

namespace renderer {
namespace {

logging::Logger loop_log() { return logging::get("zarodownload::renderer"); }

std::mutex& drawing_mutex() {
  static std::mutex m;
  return m;
}
// Empty until the first report. Callers hold drawing_mutex() while they use the reference.
std::optional<bool>& drawing_slot() {
  static std::optional<bool> v;
  return v;
}

// An unset variable, "" and "true" all count as off; the null test must precede the string_view,
// which can't be built from null.
bool env_is_one(const char* name) {
  const char* v = std::getenv(name);
  return v && std::string_view(v) == "1";
}

}  // namespace

window::ShellSwitches shell_switches_from_env() {
  window::ShellSwitches s;
  if (!env_is_one("VORQ_OFFSCREEN")) return s;
  s.test_no_opengl = env_is_one("VORQ_TEST_NO_OPENGL");
  s.adapters.no_hardware = env_is_one("VORQ_TEST_NO_HARDWARE");
  s.adapters.software_card = env_is_one("VORQ_TEST_SOFTWARE_CARD");
  if (s.adapters.software_card) {
    logging::get("zarodownload::renderer::gpu").info("testing: a software renderer counts as a graphics card");
  }
  return s;
}

void report_drawing(const std::string& description, RendererCode code, const std::string& reason) {
  loop_log().info("drawing with {}, {} ms after start ({})", description, milliseconds_since_process_start(), reason);
  // The hook is called before the lock is taken, so a hook that asks is_gpu_drawing() doesn't
  // block on the mutex.
  if (const auto& note = renderer_hooks().note_renderer) note(description + " — " + reason);
  std::lock_guard lock(drawing_mutex());
  // The first report wins: code 1 stores true, 255 stores false, and later calls change nothing.
  if (!drawing_slot()) drawing_slot() = code != kOpenGl;
}

std::optional<bool> is_gpu_drawing() {
  std::lock_guard lock(drawing_mutex());
  return drawing_slot();
}

std::expected<void, std::string> run_with_fallback(const RendererChoice& choice, const window::WindowOptions& options,
                                                   const window::ShellSwitches& switches, const AppMaker& make_app) {
  auto& flags = watch_flags();
  // A new start: no first frame yet, the clock not running.
  flags.first_frame_seen = false;
  frame_clock().reset();
  std::optional<std::string> failure_text;
  // Returned as it stands only when the candidate list is empty.
  std::string last_error = "no renderer to try";
  for (std::size_t index = 0; index < choice.candidates.size(); ++index) {
    const RendererCode code = choice.candidates[index];
    const bool first = index == 0;
    const bool marks = first && choice.write_starting_marker;
    if (marks) {
      // Written before the window opens, so the marker is still there if the process dies during
      // the attempt.
      write_starting_marker();
      frame_clock().start(FrameClock::Clock::now());
      start_gpu_watch();
    }
    // Set anew on each pass, so a second candidate is never watched as the first was.
    flags.opengl_armed = first && choice.watch_opengl;
    if (flags.opengl_armed) {
      // The OpenGL watch counts renderer time too, so the clock runs for it as well.
      frame_clock().start(FrameClock::Clock::now());
      start_opengl_watch();
    }
    flags.attempt_is_gpu = code != kOpenGl;
    loop_log().info("drawing with {}", renderer_name(code));
    // From the second attempt on, the reason is the previous failure. With candidates {0, 255},
    // OpenGL is reported with "SDL renderer didn't start: ...".
    const std::string reason = failure_text ? *failure_text : renderer_reason_text(choice.reason, remembered_failure_detail());

    bool made = false;
    auto ran = window::run_window(options, code, switches, [&](const window::CreationContext& context) {
      // Set before make_app runs, so an error from make_app itself also ends the loop and no
      // second application is made.
      made = true;
      report_drawing(context.description, code, reason);
      // The time the application takes to be made is kept off the frame clock.
      frame_clock_pause();
      auto app = make_app(context, reason, code);
      frame_clock_resume();
      return app;
    });
    if (ran) return {};
    last_error = ran.error().text;
    if (made) return std::unexpected(last_error);
    failure_text = fmt::format("{} didn't start: {}", renderer_name(code), ran.error().text);
    loop_log().warn("{}", *failure_text);
    // The failure kinds describe the SDL renderer, so an OpenGL failure only reaches the log and
    // the next reason.
    if (code != kOpenGl) {
      const DrawFailure kind = ran.error().no_adapter ? DrawFailure::no_adapter : DrawFailure::other;
      set_failure_kind(kind);
      if (marks) {
        // The failure is stored before the marker goes, so a stop between the two steps still
        // leaves a trace of the attempt.
        write_failure(kind, ran.error().text);
        remove_starting_marker();
      }
    }
  }
  flags.opengl_armed = false;
  flags.attempt_is_gpu = false;
  return std::unexpected(last_error);
}

}  // namespace renderer
