#pragma once
// A web browser as a drag-and-drop peer of window tests: Chromium on a private X server (its own
// profile folder, no network of its own), showing one page at a given place. Its window takes drops
// of files (it opens them) and its pages' links can be dragged out of it; what it shows is read
// through its DevTools port.
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "testing/temp_folder.h"

namespace fixture {

struct ScreenRect {
  int x = 0, y = 0, width = 0, height = 0;
};

class Chromium {
 public:
  // Starts it on `display` with `page` (a file: or loopback address) in a window at `place`, and
  // waits until the page has loaded. Throws std::runtime_error when it does not come up.
  Chromium(const std::string& display, const std::string& page, ScreenRect place);
  ~Chromium();
  Chromium(const Chromium&) = delete;
  Chromium& operator=(const Chromium&) = delete;

  [[nodiscard]] static bool available();

  // The addresses of the pages it shows now; empty when DevTools does not answer.
  [[nodiscard]] std::vector<std::string> page_addresses();
  // Waits until a page shows `address` (up to `limit`).
  bool wait_for_page(const std::string& address, std::chrono::milliseconds limit);
  // Where the content of its page lies on the screen: the window found by the page's title.
  [[nodiscard]] ScreenRect window_rect() const { return window_; }

 private:
  TempFolder folder_;
  std::string display_;
  pid_t pid_ = -1;
  int port_ = 0;
  ScreenRect window_;
};

// Runs xdotool with `args` on `display`; its standard output.
std::string xdotool(const std::string& display, const std::vector<std::string>& args);

// A press-and-drag with the first button as a hand would make it: down at `from`, small steps of
// motion until `started` says the source began its drag (a page decides that a while after the
// press), then along to `to`; the button stays down. False when the drag never started.
bool press_and_drag(const std::string& display, int from_x, int from_y, int to_x, int to_y,
                    const std::function<bool()>& started);

}  // namespace fixture
