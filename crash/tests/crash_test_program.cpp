// Test program: "crash_test_program <data folder> <kind>" starts crash reports and then crashes,
// aborts, throws, freezes or exits normally; started with --crash-monitor it is its own monitor.

#include "crash/client.h"
#include "crash/log_setup.h"
#include "crash/run_monitor.h"
#include "crash/wiring.h"
#include "core/log.h"
#include "core/runtime.h"

#include <asio/post.hpp>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

[[gnu::noinline]] [[noreturn]] void throw_on_purpose(const char* text) { throw std::runtime_error(text); }

// An exception that nothing can catch, on one of the runtime's worker threads after the closing
// notice.
void panic_on_a_worker_while_closing() {
  crash::note_closing();
  rt::Runtime runtime(rt::Runtime::Options{.workers = 1, .blocking_threads = 1});
  asio::post(runtime.make_strand(), [] {
    [](const char* text) noexcept { throw_on_purpose(text); }("a task failed while closing");
  });
  while (true) ::pause();
}

// Kept out of line so the stacks show a function of the program's own.
[[gnu::noinline]] void do_the_work(const std::string& kind) {
  if (kind == "closing-worker-panic") panic_on_a_worker_while_closing();
  // The window turned dark after the start, as when the desktop's preference arrives.
  if (kind == "vanish") crash::note_dark(true);
  if (kind == "exit") {
    crash::note_closing();
    return;
  }
  // The idle window: a logic step in a tick that draws no frame, then nothing for longer than a
  // freeze takes to be told.
  if (kind == "idle-after-step") {
    crash::note_first_frame();
    crash::note_phase(crash::PhaseKind::ui);
    crash::note_frame_end();
    crash::note_phase(crash::PhaseKind::logic);
    crash::note_step_end();
    ::sleep(11);
    crash::note_closing();
    return;
  }
  const bool frame = kind == "freeze" || kind == "spin";
  if (frame) {
    crash::note_first_frame();
    crash::note_phase(crash::PhaseKind::ui);
  }
  crash::run_crash_test(kind);
  if (frame) {
    crash::note_frame_end();
    crash::note_closing();
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv, argv + argc);
  if (auto monitor = crash::parse_monitor_args(args)) return crash::run_monitor(*monitor);
  if (args.size() < 3) {
    std::fputs("usage: crash_test_program <data folder> <kind>\n", stderr);
    return 2;
  }
  crash::init_logging(args[1], "vorq");
  crash::start_reports(args[1], crash::make_session("system", false));
  crash::note_app_state(3, 1, 2, 1.25f);
  // A line with secrets and the data folder, which the report must not show.
  logging::get("vorq_engine").info("fetching https://ann:s3cret@example.com/f.zip?key=abc into {}/x",
                                   args[1]);
  do_the_work(args[2]);
  return 0;
}
