#pragma once
// Where the main window's parts sit, in points from the window's top left corner: the program's
// own caption bar (when the theme draws it), the menu bar (20 high), the toolbar band (70 high),
// then the categories panel with its splitter beside the download list, above the status strip.
// Rectangles are left to right; in a right-to-left UI the painted and hit-tested ones are their
// mirror images inside the window (`on_screen`). Pure.
#include <cstdint>
#include <optional>

#include "ui/widgets/mirror.h"

namespace mainwin {

inline constexpr float kMenuBarHeight = 20;
inline constexpr float kToolbarHeight = 70;
inline constexpr float kStatusStripHeight = 22;
inline constexpr float kCategoriesMinWidth = 100;

struct ChromeLayoutInput {
  float width = 0, height = 0;  // the window's content, points
  float caption_height = 0;     // the program's caption bar, 0 when the system draws the caption
  bool show_categories = true;
  std::uint32_t categories_width = 143;  // the setting, before it is held inside its bounds
  bool right_to_left = false;
};

struct ChromeLayout {
  widgets::RectF caption{};  // empty without the program's caption
  // The origin the menu bar and the toolbar are drawn from: the caption's bottom left corner.
  float origin_x = 0, origin_y = 0;
  widgets::RectF menu_bar{};
  widgets::RectF toolbar{};
  std::optional<widgets::RectF> categories{};  // none while the panel is hidden
  std::optional<widgets::RectF> splitter{};
  widgets::RectF list{};
  widgets::RectF status{};
  float width = 0;
  bool right_to_left = false;

  // `r` as painted: mirrored across the window in a right-to-left UI.
  [[nodiscard]] widgets::RectF on_screen(const widgets::RectF& r) const;
};

// The categories panel's width: the setting, at least 100 points, at most 0.6 of the window (and
// never below 100).
[[nodiscard]] float categories_panel_width(float window_width, std::uint32_t setting);

[[nodiscard]] ChromeLayout chrome_layout(const ChromeLayoutInput& in);

}  // namespace mainwin
