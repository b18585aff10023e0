/*
 * Computes the main window's areas from the top down: caption, menu bar and toolbar, then the
 * status strip from the bottom, with the panels in between. The rectangles are stored in
 * left-to-right coordinates even for a right-to-left window; on_screen mirrors them one at a time.
 */
#include "windows/main/chrome_layout.h"

#include <algorithm>

namespace mainwin {

using widgets::RectF;

RectF ChromeLayout::on_screen(const RectF& r) const {
  if (!right_to_left) return r;
  // The edges swap roles so that min_x stays the smaller: in a width of 800, 10 to 110 becomes 690
  // to 790.
  return RectF{width - r.max_x, r.min_y, width - r.min_x, r.max_y};
}

float categories_panel_width(float window_width, std::uint32_t setting) {
  // The cap of 60% is itself raised to the minimum, so in a very narrow window the minimum wins.
  const float most = std::max(0.6f * window_width, kCategoriesMinWidth);
  return std::min(most, std::max(kCategoriesMinWidth, static_cast<float>(setting)));
}

ChromeLayout chrome_layout(const ChromeLayoutInput& in) {
  ChromeLayout out;
  out.width = in.width;
  out.right_to_left = in.right_to_left;
  const float top = in.caption_height;
  if (top > 0) out.caption = RectF{0, 0, in.width, top};
  out.origin_x = 0;
  out.origin_y = top;
  out.menu_bar = RectF{0, top, in.width, top + kMenuBarHeight};
  out.toolbar = RectF{0, top + kMenuBarHeight, in.width, top + kMenuBarHeight + kToolbarHeight};

  const float panels_top = out.toolbar.max_y;
  // In a window too short for its bars, these clamps shrink the lower areas to zero height instead
  // of turning them inside out.
  const float bottom = std::max(in.height, panels_top);
  const float status_top = std::max(bottom - kStatusStripHeight, panels_top);
  out.status = RectF{0, status_top, in.width, bottom};
  float list_left = 6;
  if (in.show_categories) {
    const float w = categories_panel_width(in.width, in.categories_width);
    const float panel_bottom = std::max(status_top - 5, panels_top);
    out.categories = RectF{0, panels_top, w, panel_bottom};
    out.splitter = RectF{w + 6, panels_top, w + 10, panel_bottom};
    list_left = w + 10;
  }
  out.list = RectF{list_left, panels_top, std::max(in.width - 7, list_left), std::max(status_top - 4, panels_top)};
  return out;
}

}  // namespace mainwin
