#pragma once
// The clipboard watch of the window: while `clipboard_autostart` is on, the clipboard's text is
// read once a second and a newly copied download address (a scheme the engine downloads, a file
// type of the capture list) is handed to link intake as if a browser had sent it. What the
// clipboard holds when the watch starts is never taken, and the same text is taken once however
// long it stays. The read itself is the window's (on the UI thread). UI thread.

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/url.h"

namespace app {

struct App;

// What the clipboard held at the last read and when that was.
class ClipboardWatch {
 public:
  using Clock = std::chrono::steady_clock;

  // A read is due: none was made yet, or a whole second has passed since the last.
  [[nodiscard]] bool due(Clock::time_point now) const;
  // Takes a read's result (trimmed here; none or empty: no text) and gives the text when it is
  // new: not the first read of the watch and not the text the last read gave.
  std::optional<std::string> take(Clock::time_point now, std::optional<std::string> text);
  // A text a command of the user has just read from the clipboard (Add URL fills its address box
  // with it, a batch takes its pattern from it): the user is already offered it, so the next read
  // that gives the same text does not take it again. The times of the reads stay as they were.
  void note(std::optional<std::string> text);
  // The watch is off: the next read is again a first one.
  void reset();

 private:
  bool read_once_ = false;
  std::optional<std::string> seen_;  // none: no text
  std::optional<Clock::time_point> read_at_;
};

// The address a copied text names when the watch takes it: the whole text is one address the
// engine downloads and its file name has a type of `types` (the clipboard's narrower rule). A
// copied list of links is none: the whole text is one word or no address.
[[nodiscard]] std::optional<url::Url> copied_address(std::string_view text, std::string_view types);

// One logic step of the watch. `read` gives the clipboard's text now (none: no text).
void watch_clipboard(App& app, ClipboardWatch& watch, const std::function<std::optional<std::string>()>& read);

}  // namespace app
