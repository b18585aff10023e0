#pragma once
// A window opened by a click keeps the keyboard through the rest of a quick run of clicks on the
// control that opened it. A person who double or triple clicks a button that opens a window
// presses it again while the window opens: the window manager gives the window pressed (the
// opener's) the keyboard focus on each of those presses (click to focus), the control does
// nothing (its window is open already), and what the person types next would go to the window
// behind. Each later press of the run, on that same control, hands the keyboard back to the new
// window, once it is on the screen; and a window manager that handles one of those presses late,
// after the window took the keyboard, hands it to the opener again: the window takes it back
// whenever the opener has it until the run is over. A press of the run that the window manager
// hands on late lands on the new window, if that opened under the pointer meanwhile, while the
// opener keeps the keyboard: it continues the run as well. A press anywhere else, or one that
// starts a new run (after the system's double-click time), ends it. UI thread.
#include <cstdint>
#include <optional>

namespace window::internal {

// A left press a window's frame took.
struct OpenerPress {
  std::uint64_t window = 0;    // the window pressed: kMainWindowId or a dialog window's id
  std::uint32_t control = 0;   // the toolkit's id of the control the press made active; 0 for none
  std::uint32_t time = 0;      // SDL's clock of the events, in ms
  int clicks = 1;              // the system's count of the run of clicks the press is in
};

class OpenerClicks {
 public:
  // The window opened by a click is opened this long after its press at the most.
  static constexpr std::uint32_t kOpenedWithin = 1000;
  // The opened window takes the keyboard back when it shows this long after it opened at the most.
  static constexpr std::uint32_t kShownWithin = 10000;

  void pressed(const OpenerPress& press);
  // `window` opened over `parent` to take the keyboard at `now`; `clicked`: asked for by the
  // parent's frame that took a press or release of its last click, and so opened by that click.
  void opened(std::uint64_t window, std::uint64_t parent, bool clicked, std::uint32_t now);
  void closed(std::uint64_t window);
  // The window due to take the keyboard is not on the screen yet at `now` (a busy machine makes a
  // large window slowly): it still takes it once it shows, up to kShownWithin after it opened.
  void not_shown_yet(std::uint32_t now);
  // The window that is to take the keyboard back at `now`: until given() says it has it, and then,
  // whenever the opener has it again, until kOpenedWithin after the run's last press or after it
  // was given, whichever is later.
  [[nodiscard]] std::optional<std::uint64_t> due(std::uint32_t now);
  // The window the run's presses land on.
  [[nodiscard]] std::uint64_t opener() const { return run_ ? run_->opener : 0; }
  // Whether `window` is the one opened by the run of clicks followed.
  [[nodiscard]] bool follows(std::uint64_t window) const { return run_ && run_->opened == window; }
  // Whether the opened window took the keyboard once in this run.
  [[nodiscard]] bool was_given() const { return given_; }
  void given(std::uint32_t now);

 private:
  struct Run {
    std::uint64_t opener = 0;
    std::uint32_t control = 0;
    std::uint64_t opened = 0;
    std::uint32_t opened_at = 0;
  };
  std::optional<OpenerPress> last_;
  bool repeats_ = false;  // the last press continues a run of clicks
  std::optional<Run> run_;
  std::optional<std::uint32_t> due_until_;  // the keyboard goes back to the opened window until then
  bool given_ = false;
};

}  // namespace window::internal
