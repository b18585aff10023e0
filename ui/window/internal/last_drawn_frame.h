#pragma once
// What a window last put on the screen, so that a frame that would show the same is not drawn
// again. Every window is asked for a frame when any one of them animates (a dialog's busy mark,
// a caret), and on a software renderer drawing the unchanged main window beside a turning busy
// mark cost more than a core. What reaches the screen from outside the draw lists (a texture made
// or changed, a lost device, an event that may have uncovered or resized the window) makes the
// next frame be drawn whatever it shows: the owner calls forget(). UI thread.
#include <vector>

struct ImDrawData;
struct ImVec4;

namespace window::internal {

class LastDrawnFrame {
 public:
  // True when `data`, cleared to `clear` on a drawable of width x height pixels, shows what was
  // drawn last. Otherwise this frame becomes the last drawn, and the caller draws it.
  [[nodiscard]] bool same(const ImDrawData& data, const ImVec4& clear, int width, int height);
  void forget() { known_ = false; }

 private:
  bool known_ = false;
  std::vector<unsigned char> last_, now_;
};

}  // namespace window::internal
