/*
 * Keeps one record per window and answers SDL's hit test from it. A frame stores its caption
 * layout, and the frame's end drops a layout that was not stored again, so presses between frames
 * are judged by what was last drawn. The hit test also remembers the last caption press in the
 * same record to recognise a double-click. The records are thread-local, so a call from another
 * thread would find none of them. Closing a window must erase its record.
 */
#include "ui/window/frame_regions.h"

#include <SDL2/SDL.h>

#include <cstdlib>
#include <map>

namespace window {
namespace {

struct Entry {
  std::optional<FrameRegions> regions;
  bool stored = false;  // in the frame being drawn
  // Empty until first set, which lets the setter tell "never set" from a stored false pair.
  std::optional<std::pair<bool, bool>> button_state;
  bool hit_test = false, resizable = false;
  // The last press on the caption, for the double-click.
  std::optional<std::uint32_t> press_ticks;
  int press_x = 0, press_y = 0;
};

// Keyed by window: SDL asks the hit test on the thread that reads the events, the UI thread.
thread_local std::map<SDL_Window*, Entry> t_entries;

// With a border of 5, the point (8, 2) lies in the top band and within 10 pixels of the left edge,
// so it is the top left corner; (12, 2) is plain top. Points beyond an edge count as in its band.
FrameHit resize_hit(int x, int y, int width, int height, int border) {
  if (border <= 0 || width <= 0 || height <= 0) return FrameHit::client;
  const bool top = y < border, bottom = y >= height - border, left = x < border, right = x >= width - border;
  if (!top && !bottom && !left && !right) return FrameHit::client;
  // Corners reach twice the band along each edge, so they can be taken without aiming at a pixel.
  const int corner = 2 * border;
  const bool near_left = x < corner, near_right = x >= width - corner;
  const bool near_top = y < corner, near_bottom = y >= height - corner;
  // In a window so small that corners overlap, the first match in this order wins.
  if ((top && near_left) || (left && near_top)) return FrameHit::resize_top_left;
  if ((top && near_right) || (right && near_top)) return FrameHit::resize_top_right;
  if ((bottom && near_left) || (left && near_bottom)) return FrameHit::resize_bottom_left;
  if ((bottom && near_right) || (right && near_bottom)) return FrameHit::resize_bottom_right;
  if (top) return FrameHit::resize_top;
  if (bottom) return FrameHit::resize_bottom;
  return left ? FrameHit::resize_left : FrameHit::resize_right;
}

// A draggable or resize answer gives the press to the window manager; a normal one leaves it to
// the program as an ordinary button event.
SDL_HitTestResult sdl_hit(FrameHit hit) {
  switch (hit) {
    case FrameHit::caption: return SDL_HITTEST_DRAGGABLE;
    case FrameHit::resize_top_left: return SDL_HITTEST_RESIZE_TOPLEFT;
    case FrameHit::resize_top: return SDL_HITTEST_RESIZE_TOP;
    case FrameHit::resize_top_right: return SDL_HITTEST_RESIZE_TOPRIGHT;
    case FrameHit::resize_right: return SDL_HITTEST_RESIZE_RIGHT;
    case FrameHit::resize_bottom_right: return SDL_HITTEST_RESIZE_BOTTOMRIGHT;
    case FrameHit::resize_bottom: return SDL_HITTEST_RESIZE_BOTTOM;
    case FrameHit::resize_bottom_left: return SDL_HITTEST_RESIZE_BOTTOMLEFT;
    case FrameHit::resize_left: return SDL_HITTEST_RESIZE_LEFT;
    // No window menu to open on X11: the icon is left to the program like the buttons.
    case FrameHit::icon: case FrameHit::client: return SDL_HITTEST_NORMAL;
  }
  return SDL_HITTEST_NORMAL;
}

// SDL asks this for each press of the first pointer button in the window.
SDL_HitTestResult hit_test(SDL_Window* window, const SDL_Point* point, void*) {
  // A lookup that creates nothing: a window without a record or a layout is treated as all client
  // area.
  const auto it = t_entries.find(window);
  if (it == t_entries.end() || !it->second.regions) return SDL_HITTEST_NORMAL;
  Entry& e = it->second;
  int width = 0, height = 0;
  SDL_GetWindowSize(window, &width, &height);
  const bool maximised = (SDL_GetWindowFlags(window) & SDL_WINDOW_MAXIMIZED) != 0;
  // A maximised window has no edge band, so presses at its very edge reach the buttons and the
  // caption.
  const int border = e.resizable && !maximised ? kResizeBorder : 0;
  const FrameHit hit = hit_test_frame(*e.regions, point->x, point->y, width, height, border);
  // A window of fixed size leaves here, so its caption drags but no press is remembered for a
  // double-click.
  if (hit != FrameHit::caption || !e.resizable) return sdl_hit(hit);
  const std::uint32_t now = SDL_GetTicks();
  // The unsigned difference stays right when the tick counter wraps: a press at 4294967196
  // followed by one at 100 is 200 ms apart.
  const bool second = e.press_ticks && now - *e.press_ticks <= kDoubleClickMs &&
                      std::abs(point->x - e.press_x) <= kDoubleClickDistance &&
                      std::abs(point->y - e.press_y) <= kDoubleClickDistance;
  if (second) {
    // Forgetting the first press makes a third quick press start a new pair instead of toggling
    // the window back.
    e.press_ticks.reset();
    if (maximised) {
      SDL_RestoreWindow(window);
    } else {
      SDL_MaximizeWindow(window);
    }
    return SDL_HITTEST_NORMAL;  // no move starts from the second press
  }
  e.press_ticks = now;
  e.press_x = point->x;
  e.press_y = point->y;
  return SDL_HITTEST_DRAGGABLE;
}

}  // namespace

FrameHit hit_test_frame(const FrameRegions& regions, int x, int y, int width, int height, int resize_border) {
  // Edges come first, so a button touching the window's border gives up its outermost pixels to
  // resizing.
  if (const FrameHit edge = resize_hit(x, y, width, height, resize_border); edge != FrameHit::client) return edge;
  for (const PixelRect& b : regions.buttons) {
    if (b.contains(x, y)) return FrameHit::client;
  }
  if (regions.icon.contains(x, y)) return FrameHit::icon;
  if (y >= 0 && y < regions.caption_height) return FrameHit::caption;
  return FrameHit::client;
}

void store_frame_regions(SDL_Window* window, FrameRegions regions) {
  if (!window) return;
  Entry& e = t_entries[window];
  e.regions = std::move(regions);
  e.stored = true;
}

// Returns a copy, which stays valid when the record is later replaced or erased.
std::optional<FrameRegions> frame_regions(SDL_Window* window) {
  const auto it = t_entries.find(window);
  return it == t_entries.end() ? std::nullopt : it->second.regions;
}

void forget_frame_regions(SDL_Window* window) {
  if (const auto it = t_entries.find(window); it != t_entries.end()) it->second.regions.reset();
}

std::optional<std::pair<bool, bool>> set_caption_button_state(SDL_Window* window, bool hot, bool pressed) {
  if (!window) return std::nullopt;
  Entry& e = t_entries[window];
  // Handing back the old pair lets the caller see whether the state changed.
  return std::exchange(e.button_state, std::pair{hot, pressed});
}

std::pair<bool, bool> caption_button_state(SDL_Window* window) {
  const auto it = t_entries.find(window);
  if (it == t_entries.end() || !it->second.button_state) return {false, false};
  return *it->second.button_state;
}

void set_frame_hit_test(SDL_Window* window, bool on, bool resizable) {
  if (!window) return;
  Entry& e = t_entries[window];
  // SDL is called only when the switch flips; `resizable` is read at each press, so updating the
  // record is enough. Every call also drops the remembered press, so presses on either side of one
  // never pair.
  if (e.hit_test != on) SDL_SetWindowHitTest(window, on ? hit_test : nullptr, nullptr);
  e.hit_test = on;
  e.resizable = resizable;
  e.press_ticks.reset();
}

void frame_regions_frame_end(SDL_Window* window) {
  const auto it = t_entries.find(window);
  if (it == t_entries.end()) return;
  // A layout stored in one frame survives that frame's end and is dropped at the end of the next
  // unless stored again.
  if (!it->second.stored) it->second.regions.reset();
  it->second.stored = false;
}

// The key is a bare pointer, which a later window may reuse; erasing keeps that window from
// inheriting old state.
void forget_frame(SDL_Window* window) { t_entries.erase(window); }

}  // namespace window
