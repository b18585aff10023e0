/*
 * Translates SDL events one by one into the input record of a frame. Presses, text and wheel steps
 * are appended in the order they come, so several events can share one frame, while the modifiers
 * and pointer state hold the latest value. The order of calls matters: a wheel step takes the
 * modifiers left by the key events before it.
 */
#include "ui/window/internal/sdl_input.h"

#include <SDL2/SDL.h>

namespace window::internal {
namespace {

using widgets::Key;

Key key_of(SDL_Keycode k) {
  // Counts on the letters of Key being consecutive, as SDL's keycodes are: SDLK_c is 2 past
  // SDLK_a, so it gives the value 2 past Key::a. The digits and F1 to F12 work the same way.
  if (k >= SDLK_a && k <= SDLK_z) return static_cast<Key>(static_cast<int>(Key::a) + (k - SDLK_a));
  if (k >= SDLK_0 && k <= SDLK_9) return static_cast<Key>(static_cast<int>(Key::num0) + (k - SDLK_0));
  if (k >= SDLK_F1 && k <= SDLK_F12) return static_cast<Key>(static_cast<int>(Key::f1) + (k - SDLK_F1));
  switch (k) {
    case SDLK_UP: return Key::up;
    case SDLK_DOWN: return Key::down;
    case SDLK_LEFT: return Key::left;
    case SDLK_RIGHT: return Key::right;
    case SDLK_ESCAPE: return Key::escape;
    case SDLK_TAB: return Key::tab;
    case SDLK_BACKSPACE: return Key::backspace;
    case SDLK_RETURN: case SDLK_KP_ENTER: return Key::enter;
    case SDLK_SPACE: return Key::space;
    case SDLK_INSERT: return Key::insert;
    case SDLK_DELETE: return Key::del;
    case SDLK_HOME: return Key::home;
    case SDLK_END: return Key::end;
    case SDLK_PAGEUP: return Key::page_up;
    case SDLK_PAGEDOWN: return Key::page_down;
    case SDLK_PLUS: case SDLK_KP_PLUS: return Key::plus;
    case SDLK_EQUALS: return Key::equals;
    case SDLK_MINUS: case SDLK_KP_MINUS: return Key::minus;
    case SDLK_APPLICATION: case SDLK_MENU: return Key::menu;
    case SDLK_LALT: case SDLK_RALT: return Key::alt;
    // A key without a name here still reaches the frame as a press.
    default: return Key::other;
  }
}

widgets::Mods mods_of(Uint16 m) {
  // Ctrl is the command modifier here.
  const bool ctrl = (m & KMOD_CTRL) != 0;
  return {(m & KMOD_ALT) != 0, ctrl, (m & KMOD_SHIFT) != 0, ctrl};
}

}  // namespace

void add_event(widgets::FrameInput& in, const SDL_Event& e) {
  switch (e.type) {
    case SDL_KEYDOWN: {
      const widgets::Mods mods = mods_of(e.key.keysym.mod);
      const Key key = key_of(e.key.keysym.sym);
      // Shift+Delete asks for a cut, but not with Ctrl held as well; the press itself is still
      // recorded below.
      if (key == Key::del && mods.shift && !mods.ctrl) in.cut = true;
      // Ctrl+V and Shift+Insert are presses only: the editor that takes one starts a clipboard read
      // off this thread (SDL's own read waits here for the owner, and takes the clipboard when
      // the owner is late).
      in.presses.push_back({key, mods, false});
      in.held = mods;
      break;
    }
    case SDL_KEYUP: in.held = mods_of(e.key.keysym.mod); break;
    case SDL_TEXTINPUT: in.text.emplace_back(e.text.text); break;
    case SDL_MOUSEBUTTONDOWN:
      in.pointer_pressed = true;
      in.pointer_down = true;
      in.press_origin = std::pair<float, float>(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
      break;
    case SDL_MOUSEBUTTONUP:
      in.pointer_released = true;
      in.release_point = std::pair<float, float>(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
      // The released button is masked out in case SDL's state still has it, so only other buttons
      // count. Left released with right held: the state 4 without bit 1 stays 4, and the pointer
      // is still down.
      in.pointer_down = (SDL_GetMouseState(nullptr, nullptr) & ~SDL_BUTTON(e.button.button)) != 0;
      break;
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) in.focus_lost = true;
      break;
    // SDL's wheel event carries no modifiers of its own, hence in.held.
    case SDL_MOUSEWHEEL: in.wheel.push_back({e.wheel.preciseY, widgets::WheelUnit::line, in.held}); break;
    default: break;
  }
}

}  // namespace window::internal
