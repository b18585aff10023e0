/*
 * Tracks each button through one frame: events are checked and recorded, the resulting state is
 * written before the toolkit's new frame, click counts are corrected after it, and the per-frame
 * marks are then cleared. What is held and what the toolkit last saw carry over between frames.
 */
#include "ui/window/internal/button_pacing.h"

#include <SDL2/SDL.h>
#include <imgui.h>

#include <algorithm>

namespace window::internal {
namespace {

// The toolkit's button index (left, right, middle) of an SDL button; -1 for the others.
int toolkit_button(int sdl_button) {
  switch (sdl_button) {
    case SDL_BUTTON_LEFT: return 0;
    case SDL_BUTTON_RIGHT: return 1;
    case SDL_BUTTON_MIDDLE: return 2;
    default: return -1;
  }
}

// Also the bounds check for the arrays; other button numbers pass through unpaced.
bool counted(const SDL_MouseButtonEvent& e, int buttons) { return e.button > 0 && e.button < buttons; }

}  // namespace

bool ButtonPacing::takes(const SDL_MouseButtonEvent& e) const {
  if (!counted(e, kButtons) || e.type != SDL_MOUSEBUTTONDOWN) return true;
  const int b = e.button;
  // After a click taken whole in frame 1, frame 2 still has the button as seen down and refuses a
  // press; it shows the button up, and frame 3 takes it.
  return !pressed_[b] && !released_[b] && !seen_down_[b];
}

void ButtonPacing::taken(const SDL_MouseButtonEvent& e) {
  if (!counted(e, kButtons)) return;
  const int b = e.button;
  if (e.type == SDL_MOUSEBUTTONDOWN) {
    held_[b] = pressed_[b] = true;
    clicks_[b] = e.clicks;
  } else if (e.type == SDL_MOUSEBUTTONUP) {
    held_[b] = false;
    released_[b] = true;
  }
}

bool ButtonPacing::any_held() const { return std::ranges::any_of(held_, [](bool h) { return h; }); }

bool ButtonPacing::let_go(int sdl_button) {
  if (sdl_button <= 0 || sdl_button >= kButtons || !held_[sdl_button]) return false;
  held_[sdl_button] = false;
  released_[sdl_button] = true;
  return true;
}

bool ButtonPacing::press_coming(const SDL_MouseButtonEvent& e) {
  // `let_go` changes state, so it is tested last. The release it records makes `takes` refuse this
  // press until a later frame.
  return e.type == SDL_MOUSEBUTTONDOWN && counted(e, kButtons) && !pressed_[e.button] && let_go(e.button);
}

void ButtonPacing::before_new_frame(ImGuiIO& io) {
  for (int b = 1; b < kButtons; ++b) {
    const bool down = held_[b] || pressed_[b];
    seen_down_[b] = down;
    if (const int i = toolkit_button(b); i >= 0) io.MouseDown[i] = down;
  }
}

void ButtonPacing::after_new_frame(ImGuiIO& io) const {
  for (int b = 1; b < kButtons; ++b) {
    const int i = toolkit_button(b);
    // Counts are only ever raised: a system count of 2 replaces the toolkit's 1.
    if (i < 0 || !pressed_[b] || !io.MouseClicked[i] || clicks_[b] <= io.MouseClickedCount[i]) continue;
    io.MouseClickedCount[i] = io.MouseClickedLastCount[i] = static_cast<ImU16>(clicks_[b]);
    io.MouseDoubleClicked[i] = clicks_[b] == 2;
  }
}

void ButtonPacing::next_frame() {
  pressed_ = {};
  released_ = {};
  clicks_ = {};
}

}  // namespace window::internal
