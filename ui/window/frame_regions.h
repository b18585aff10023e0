#pragma once
// Where a window that draws its own caption bar is to be dragged, resized or left to the program:
// the regions its caption bar laid out in the last frame (in the window's pixels), the answer for a
// point, and the X11 side of it: SDL's hit test, which hands a press on the caption to the window
// manager as a move and a press on the border of a resizable window as a resize, and the
// double-click on the caption that maximises or restores. UI thread (SDL asks the hit test while
// it reads the window's events there).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

struct SDL_Window;

namespace window {

// Window pixels from the top left corner; a point is inside when left <= x < right and
// top <= y < bottom.
struct PixelRect {
  int left = 0, top = 0, right = 0, bottom = 0;
  [[nodiscard]] bool contains(int x, int y) const { return left <= x && x < right && top <= y && y < bottom; }
  bool operator==(const PixelRect&) const = default;
};

struct FrameRegions {
  std::vector<PixelRect> buttons;  // the caption's buttons: the program handles them
  PixelRect icon;                  // the application icon's cell
  int caption_height = 0;          // the caption band from the window's top
  std::optional<std::size_t> maximise_index;  // which of `buttons` maximises
  bool operator==(const FrameRegions&) const = default;
};

enum class FrameHit : std::uint8_t {
  client,   // the program's own: its controls, its caption buttons
  caption,  // moves the window
  icon,
  resize_top_left, resize_top, resize_top_right, resize_right,
  resize_bottom_right, resize_bottom, resize_bottom_left, resize_left,
};

// The window's edge band that resizes a resizable window, in pixels.
inline constexpr int kResizeBorder = 5;

// The answer for a window point: within `resize_border` of an edge of a window of that size a
// resize (corners take twice the band along each edge), then a caption button, the icon, the
// caption band, else the program's. `resize_border` 0: a window that is not resized by its edges.
[[nodiscard]] FrameHit hit_test_frame(const FrameRegions& regions, int x, int y, int width, int height,
                                      int resize_border);

// The regions of a window's caption, replaced by every frame that draws one.
void store_frame_regions(SDL_Window* window, FrameRegions regions);
[[nodiscard]] std::optional<FrameRegions> frame_regions(SDL_Window* window);
void forget_frame_regions(SDL_Window* window);

// The maximise button's hot and pressed flags, for where the pointer over it is seen outside the
// toolkit; the caption bar reads them for its maximise button and clears them after its buttons.
// Setting returns the previous pair, none when the window had none.
std::optional<std::pair<bool, bool>> set_caption_button_state(SDL_Window* window, bool hot, bool pressed);
[[nodiscard]] std::pair<bool, bool> caption_button_state(SDL_Window* window);

// Presses closer than this in time and pixels are a double-click.
inline constexpr std::uint32_t kDoubleClickMs = 400;
inline constexpr int kDoubleClickDistance = 4;

// Turns SDL's hit test on for a borderless window: the caption moves it, the edge band resizes it
// when `resizable` (and not maximised), a double-click on the caption of a resizable window
// maximises or restores it. Off: the window manager's frame does all that.
void set_frame_hit_test(SDL_Window* window, bool on, bool resizable);

// At the end of a window's frame: regions its frame did not store again are dropped (its caption
// is no longer drawn).
void frame_regions_frame_end(SDL_Window* window);
// A closed window's entries.
void forget_frame(SDL_Window* window);

}  // namespace window
