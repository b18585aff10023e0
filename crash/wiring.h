#pragma once
// The windowed program's side of crash reports: it starts the monitor, catches fatal signals and
// uncaught exceptions (a dump of the faulting thread), watches the window thread for freezes, and
// keeps the monitor told of the program's state. Until start_reports succeeds every call here only
// keeps its local state, so the command-line and windowless modes may call them freely.

#include "crash/records.h"
#include "crash/window_log.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace crash {

enum class PhaseKind : std::uint8_t { logic, ui };

// This process's session record; `install` is the detected installation kind's text.
[[nodiscard]] Session make_session(std::string language, bool dark);

// Starts the monitor and, when it answers, the signal and exception handlers and the "freeze
// watchdog" thread. Call once, on the window thread, after logging is set up.
void start_reports(const std::filesystem::path& data_folder, Session session);

void note_phase(PhaseKind phase);
void note_frame_end();
// A logic step ended and no frame may follow (the window sleeps until its next tick): the window
// is busy with nothing. A step inside a frame leaves the frame's own mark.
void note_step_end();
void note_first_frame();
// Offered by the logic step at most every 2 s; sent only when it changed.
void note_app_state(std::uint64_t downloads, std::uint64_t running, std::uint64_t queues,
                    float scale);
void note_renderer(std::string renderer);
// Whether the window now shows dark colours (the desktop's preference is learnt after the start);
// sent only when it changed.
void note_dark(bool dark);
// Before a normal exit: the monitor then writes no report.
void note_closing();

// With VORQ_CRASH_TEST=1: "spin" (12 s busy), "panic" (an uncaught exception), "crash" (a bad
// memory access), "abort", "freeze" (blocks for good); anything else only logs.
void run_crash_test(std::string_view kind);

}  // namespace crash
