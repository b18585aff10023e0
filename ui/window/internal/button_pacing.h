#pragma once
// The pointer buttons handed to a window's toolkit frame by frame. The toolkit reads one state per
// button per frame: two presses drained into one frame, or a press in the frame right after the one
// that saw the previous click, read as one long hold and the second click is lost (a double click
// on a busy machine, whose frames are longer than the gap between the clicks). So a window takes at
// most one press of a button per frame, with a frame that sees the button up between two presses;
// a press that must wait stays queued, and the events after it wait with it, in order.
#include <array>

struct SDL_MouseButtonEvent;
struct ImGuiIO;

namespace window::internal {

class ButtonPacing {
 public:
  // Whether this frame can take the button event; a press that cannot waits for a later frame.
  [[nodiscard]] bool takes(const SDL_MouseButtonEvent& e) const;
  void taken(const SDL_MouseButtonEvent& e);
  // Whether a button is held as the taken events leave it (the device may be further on).
  [[nodiscard]] bool any_held() const;
  // The button's release will not come to this window: it went to another one (a dialog that
  // opened under the pointer, a popup), or it was lost, as a new press of a held button shows. The
  // button is up from this frame on, as if released here. True when it was held.
  bool let_go(int sdl_button);
  // A press of a button this window holds with no release since its last press: the release was
  // lost, and the button is let go first (the press then waits for the next frame). True when it
  // was let go.
  bool press_coming(const SDL_MouseButtonEvent& e);
  // Before the toolkit's new frame: the buttons as the taken events leave them, a press that ended
  // in this frame held for the frame.
  void before_new_frame(ImGuiIO& io);
  // After it: a press the system counts as the second (or third) of a run of clicks is one, even when the
  // frames between the clicks took longer than the toolkit's double-click time.
  void after_new_frame(ImGuiIO& io) const;
  // The frame was drawn: its presses are spent.
  void next_frame();

 private:
  static constexpr int kButtons = 8;  // SDL's button numbers, 1 to 7
  std::array<bool, kButtons> held_{};      // down as the taken events leave it
  std::array<bool, kButtons> pressed_{};   // a press taken in this frame
  std::array<bool, kButtons> released_{};  // a release taken in this frame
  std::array<int, kButtons> clicks_{};     // the system's click count of this frame's press
  std::array<bool, kButtons> seen_down_{};  // down in the toolkit's last frame
};

}  // namespace window::internal
