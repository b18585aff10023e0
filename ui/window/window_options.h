#pragma once
// What the window shell needs to open a window: plain values, no toolkit types.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "ui/window/window_kind.h"

namespace window {

struct Size {
  int width = 0, height = 0;
  bool operator==(const Size&) const = default;
};
struct Point {
  int x = 0, y = 0;
  bool operator==(const Point&) const = default;
};

// Window ids: dialog windows count from 1; the main window has this one.
inline constexpr std::uint64_t kMainWindowId = ~std::uint64_t{0};

struct WindowOptions {
  WindowKind kind = WindowKind::dialog;  // open_window's windows; the main window is always main
  std::uint64_t parent = 0;              // the window it stays above (kMainWindowId, a dialog's id); 0: none
  std::string app_id;  // the X11 class ("zarodownload")
  std::string title;
  Size inner_size;
  std::optional<Point> position;  // none: the window manager places it
  Size min_inner_size;
  bool maximised = false;
  bool takes_focus = true;      // false: shown without the keyboard focus (a window the program opens by itself)
  // Shown without the focus and under the program's window being used, so that a click meant for
  // that window is not taken by this one (a dialog only).
  bool under_focused = false;
  bool resizable = true;        // false: the size stays as set (minimum = maximum), no maximise
  bool minimise_button = true;  // the window manager offers Minimise (dialogs only)
  bool taskbar_button = true;
  bool visible = true;
  bool always_on_top = false;  // kept above the other windows of the desktop
  bool borderless = false;     // no frame from the window manager, whatever the kind
  bool operator==(const WindowOptions&) const = default;
};

// The saved geometry: outer left and top, inner width and height.
struct SavedGeometry {
  std::int32_t x = 0, y = 0, width = 0, height = 0;
};

struct MainWindowInputs {
  std::string version;  // "0.5.2"
  std::optional<SavedGeometry> saved;
  bool window_maximized = false;
  bool zoom_override = false;  // VORQ_ZOOM gave a value
  bool offscreen = false;      // the off-screen test mode
  float ui_scale = 1.0f;
  bool started_with_session = false;
  // Whether a point lies on a monitor; empty: the display itself is asked (point_on_monitor).
  std::function<bool(Point)> on_monitor;
  // VORQ_OFFSCREEN_AT as read (nullopt = unset).
  std::optional<std::string> offscreen_at;
};

inline constexpr std::string_view kProductName = "Zaro Download";
inline constexpr std::string_view kMainAppId = "zarodownload";
inline constexpr Size kDefaultInnerSize{930, 470};
inline constexpr Size kMinimumInnerSize{600, 300};

// The main window's options from the saved geometry, the scale and the test mode. Pure, except
// that the display is asked whether the saved place is on a monitor when no `on_monitor` is given.
[[nodiscard]] WindowOptions main_window_options(const MainWindowInputs& in);

// VORQ_OFFSCREEN_AT: "x, y" (blanks around each number allowed), else (-20000, -20000).
[[nodiscard]] Point offscreen_position(std::optional<std::string_view> value);

}  // namespace window
