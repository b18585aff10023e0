/*
 * Draws the button that fills the owner's optional panel and runs the panel's window until it
 * closes, when the optional is emptied again.
 */
#include "windows/video/helpers_button.h"

#include <algorithm>

#include "texts/ui_language.h"
#include "ui/controls/button.h"
#include "windows/helpers/helpers_window.h"
#include "windows/video/button_widths.h"

namespace videodlg {

void helpers_button(dialog::BodyContext& b, float top, float next_left, std::optional<app::HelpersWindow>& panel) {
  const std::string_view caption = i18n::tr("Helpers...");
  const float need = b.text.width(winui::shown_caption(caption).text) / b.scale;
  // The inner max keeps the upper bound from falling below 90: a next button at 200 allows 181,
  // one at 100 still allows 90.
  const float width = caption_button_width(need, 90, std::max(90.0F, next_left - 19));
  const widgets::RectF rect{b.at_x(11), b.at_y(top), b.at_x(11 + width), b.at_y(top + 21)};
  if (winui::button(b.text, rect, caption, winui::ButtonKind::normal, b.scale).clicked && !panel)
    panel = app::open_helpers_window();
}

bool run_helpers_panel(std::optional<app::HelpersWindow>& panel) {
  // False both with no panel and while the window stays open.
  if (!panel || !helpers::show_helpers_window(*panel)) return false;
  panel.reset();
  return true;
}

}  // namespace videodlg
