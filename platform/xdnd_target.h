#pragma once
// Drops onto the program's own top-level windows over XDND. A connection of our own to the display
// serves them on a thread: each watched window's XdndProxy names an unmapped window of ours, so the
// drag source talks to us and not to the toolkit (which drops every link of a URI list and reads no
// UTF8_STRING). When a drag enters, its data is asked for at once; the drag is accepted (copy) only
// when the data holds links or files, and the window counts as hovered while such a drag is over it.
// A drop hands its items (drop_links.h) to the window's queue and wakes the UI.
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class DropReceiver {
 public:
  // Connects to `display_name` (empty: $DISPLAY) and starts the thread. `wake` is called on that
  // thread whenever a window's hover or drops changed. Null when the display can't be opened.
  [[nodiscard]] static std::unique_ptr<DropReceiver> open(const std::string& display_name, std::function<void()> wake);
  ~DropReceiver();
  DropReceiver(const DropReceiver&) = delete;
  DropReceiver& operator=(const DropReceiver&) = delete;

  // Takes the drags over the X window `target` (a top-level window of this program) from now on, or
  // no longer; unwatching removes our XdndProxy again. Any thread.
  void watch(unsigned long target);
  void unwatch(unsigned long target);

  // Whether a drag that carries links or files is over `target`. Any thread.
  [[nodiscard]] bool hovering(unsigned long target) const;
  // The drops onto `target` since the last call, oldest first, each the items of one drop. Any thread.
  [[nodiscard]] std::vector<std::vector<std::string>> take_drops(unsigned long target);

  // A text delivered to `target` as if it had been dropped as plain text (the off-screen test
  // mode's drop): its links arrive as one drop. False when `target` is not watched. Any thread.
  bool test_drop(unsigned long target, const std::string& text);

 private:
  struct Impl;
  explicit DropReceiver(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform
