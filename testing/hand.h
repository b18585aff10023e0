#pragma once
// Input as a person gives it, through the X server's XTest extension: the pointer moves in steps,
// a press is held before its release, keys go down and up. Works on the display of $DISPLAY (the
// test's Xvfb). Positions are screen pixels; the *_node forms aim at a node's centre. Use the
// driver to read the windows and the hand to give them input: a driver press skips the toolkit's
// hit testing and focus, the hand does not.
#include <chrono>
#include <string_view>
#include <utility>
#include <vector>

#include "testing/ui_driver.h"

struct _XDisplay;

namespace fixture {

class Hand {
 public:
  // Opens $DISPLAY; throws std::runtime_error naming it when it cannot (or when it has no XTest).
  Hand();
  ~Hand();
  Hand(const Hand&) = delete;
  Hand& operator=(const Hand&) = delete;

  // In steps of a few pixels, a few ms apart.
  void move_to(int x, int y);
  void click(int x, int y, std::chrono::milliseconds hold = std::chrono::milliseconds(90), int button = 1);
  void double_click(int x, int y);
  // `count` clicks in one place, each press held `hold`, `gap` between a release and the next press
  // (three held clicks 0.34 s apart: hold 100 ms, gap 240 ms).
  void clicks(int x, int y, int count, std::chrono::milliseconds hold, std::chrono::milliseconds gap);
  // For drags and held presses.
  void press(int button = 1);
  void release(int button = 1);
  // Positive: away from the user (up).
  void wheel(int clicks);
  // One chord: "Tab", "Shift+Tab", "Return", "Escape", "Ctrl+N", "Alt+F4", "Down", "space", "F10".
  // The modifiers go down first and up last. Throws std::invalid_argument for an unknown key.
  void key(std::string_view chord, std::chrono::milliseconds hold = std::chrono::milliseconds(70));
  // Alt+Tab as a person gives it: Alt held down until the window manager's window switcher shows
  // (it has the keyboard then, and sees Alt go up), at most `wait`. Alt released sooner, while a
  // busy window manager has yet to take the keyboard, goes to the window with the focus, and the
  // switcher stays open without a choice. False when no switcher showed in that time.
  bool switch_window(std::chrono::milliseconds wait = std::chrono::milliseconds(10000));
  // Alt+Tab given up: Escape while the switcher shows, and Alt up once it is gone; the keyboard
  // stays with the window that had it.
  void cancel_switch_window(std::chrono::milliseconds wait = std::chrono::milliseconds(10000));
  // Each character as its key (its keysym, with Shift where the keyboard needs it), down and up.
  void type(std::string_view utf8_text);

  // Where the window's inner rectangle is on the screen, read from the X server (the program tells
  // where its window was at its last frame, and an idle window draws none after the window
  // manager framed and moved it): under a window manager, once it framed the window and the
  // place held over two round trips, at most `wait`; the window's own numbers without an X window.
  [[nodiscard]] std::pair<int, int> placed(const UiWindow& window,
                                           std::chrono::milliseconds wait = std::chrono::milliseconds(5000));
  // A node's rectangle is relative to its window's inner rectangle, wherever the window is now.
  void click_node(const UiWindow& window, const UiNode& node,
                  std::chrono::milliseconds hold = std::chrono::milliseconds(90));
  void move_to_node(const UiWindow& window, const UiNode& node);

 private:
  void tap_keysym(unsigned long keysym);
  bool alt_tab(std::chrono::milliseconds wait, bool cancel);  // whether the switcher showed
  _XDisplay* display_ = nullptr;
  // The keycodes with no keysym, each mapped for a character the keyboard lacks and kept for it,
  // the least lately mapped given to the next new one: a key still waiting in a slow window's
  // queue is never mapped over before it is read.
  struct SpareKey {
    int code = 0;
    unsigned long keysym = 0;
  };
  std::vector<SpareKey> spare_keys_;
  std::size_t next_spare_ = 0;
  bool spares_found_ = false;
};

}  // namespace fixture
