#include "ui/window/window_styling.h"

#include <SDL2/SDL.h>

#include <map>

#include "ui/theme/current_theme.h"
#include "ui/window/frame_regions.h"

namespace window {
namespace {

// The caption choice applied to each window.
thread_local std::map<SDL_Window*, bool> t_own_caption;

bool own_caption(WindowKind kind) { return kind_has_own_caption(kind) && theme_draws_captions(theme::current_theme()); }

}  // namespace

std::uint32_t styling_window_flags(WindowKind kind) { return own_caption(kind) ? static_cast<std::uint32_t>(SDL_WINDOW_BORDERLESS) : 0u; }

void style_window(SDL_Window* window, WindowKind kind) {
  if (!window) return;
  const bool own = own_caption(kind);
  const auto it = t_own_caption.find(window);
  if (it != t_own_caption.end() && it->second == own) return;
  // SDL waits for a shown window to be mapped again after the change: a minimised one never is, so
  // it is restyled once it is back.
  const Uint32 flags = SDL_GetWindowFlags(window);
  if (kind_has_own_caption(kind) && (flags & SDL_WINDOW_MINIMIZED) != 0 && it != t_own_caption.end()) return;
  t_own_caption[window] = own;
  // Popups are borderless by their kind, tool windows framed: neither follows the theme.
  if (!kind_has_own_caption(kind)) return;
  const bool borderless = (flags & SDL_WINDOW_BORDERLESS) != 0;
  if (borderless != own) {
    SDL_SetWindowBordered(window, own ? SDL_FALSE : SDL_TRUE);
    // SDL writes the window manager's hints anew, with every action allowed.
    restore_window_actions(window);
  }
  set_frame_hit_test(window, own, kind_resized_by_edges(kind));
  if (!own) forget_frame_regions(window);
}

bool window_draws_caption(SDL_Window* window) {
  const auto it = t_own_caption.find(window);
  return it != t_own_caption.end() && it->second;
}

void forget_window_styling(SDL_Window* window) {
  t_own_caption.erase(window);
  forget_frame(window);
}

}  // namespace window
