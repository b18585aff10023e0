#pragma once
// What the window loop and its windows share: one record for the program's run of the loop, and
// one for the thread that draws.

#include <SDL2/SDL.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <optional>

#include "ui/window/internal/repaint_times.h"

struct ImGuiContext;

namespace window::internal {

class Surface;
struct Children;

struct LoopState {
  std::atomic<bool> window_up{false};
  std::atomic<Uint32> wake_event{0};
  std::atomic<bool> simulated_loss{false};
  bool close_requested = false;
  // Counts the windows' focus gains: which of them had the keyboard last.
  std::uint64_t focus_serial = 0;
  // When a window of the program last lost the keyboard focus, by SDL's clock of the events (the
  // ticks at which SDL read the event from the display, however late the loop takes it).
  std::optional<Uint32> focus_lost_at;
  // Whether the last change of focus the program heard of gave one of its windows the keyboard.
  // Told by the events' order, not their clock: a focus passing from one window to another is a
  // loss and a gain read in the same tick.
  bool focus_last_gained = false;
  // The running loop's main window and dialog windows (none while no loop runs).
  Surface* main = nullptr;
  Children* children = nullptr;
  // The frames asked for by repaint_after.
  RepaintTimes repaints;
  // The main window's next tick, the earliest asked for by tick_after: its body's tick without a
  // frame. One time, not a queue: a body asks again at each step for the step after, so wishes kept
  // one by one would stay as many as were ever asked at once (a save's slices), each a wake.
  std::optional<std::chrono::steady_clock::time_point> tick;
  // The main window's body took work from outside the window (another program's request) since
  // the dialogs asked for were last opened: what they open was asked for by that work, not by a
  // click of the frame.
  bool outside_work = false;
};

// The window whose frame is being drawn on this thread, and each open window by its toolkit context.
struct DrawingThread {
  Surface* surface = nullptr;
  std::map<ImGuiContext*, SDL_Window*> windows;
};

[[nodiscard]] LoopState& loop_state();
[[nodiscard]] DrawingThread& drawing_thread();

}  // namespace window::internal
