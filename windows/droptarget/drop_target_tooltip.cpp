/*
 * Shows the translated tooltip text in a popup that is opened and closed as the pointer comes to
 * rest and leaves. Each call of follow() first drops a window that no longer fits, then, if one is
 * wanted and none is open, measures the text, picks a place and opens a new one. The window's body
 * paints that text with the same font, margins and zoom helpers that sized it, so the two must
 * change together.
 */
#include "windows/droptarget/drop_target_tooltip.h"

#include <SDL.h>
#include <imgui.h>

#include <cmath>
#include <memory>

#include "texts/ui_language.h"
#include "ui/paint/primitives.h"
#include "ui/text/style_shapers.h"
#include "ui/text/text_painter.h"
#include "ui/text/ui_translation.h"
#include "ui/theme/current_theme.h"
#include "ui/theme/toolkit_styles.h"
#include "ui/widgets/access_nodes.h"
#include "ui/window/whole_surface.h"
#include "ui/window/window_shell.h"
#include "ui/window/zoom.h"

namespace droptarget {
namespace {

using theme::Role;

constexpr float kGap = 4.0f;  // points between the drop target and its tooltip

float font_points() { return theme::current_theme().sizes[theme::Size::font_ui]; }

theme::TooltipStyle style() { return theme::tooltip_style_of(theme::current_theme().sizes); }

// The text is fixed for the window's life; a change of language reaches the screen by follow()
// opening another window.
class TooltipBody : public window::AppFrame {
 public:
  explicit TooltipBody(std::string text) : text_(std::move(text)) {}
  void logic_step() override {}
  void ui_update() override {
    ImGuiIO& io = ImGui::GetIO();
    const float s = window::zoom_factor();
    window::begin_whole_surface("drop-target-tooltip", ImGuiWindowFlags_NoNav | ImGuiWindowFlags_NoInputs);
    ImDrawList* list = ImGui::GetWindowDrawList();
    const paint::Painter p{list, io.DisplayFramebufferScale.x};
    const theme::ThemePalette& pal = theme::current_palette();
    const widgets::RectF r{0, 0, io.DisplaySize.x, io.DisplaySize.y};
    paint::fill_rect_snapped(p, r, pal[Role::toolkit_window]);
    // A whole number of pixels and never less than one, so the edge survives a small zoom: 1.25
    // gives 1, 1.5 gives 2.
    const float e = std::max(1.0f, std::round(s));
    const palette::Colour edge = pal[Role::toolkit_window_border];
    paint::fill_rect_snapped(p, {r.min_x, r.min_y, r.max_x, r.min_y + e}, edge);
    paint::fill_rect_snapped(p, {r.min_x, r.max_y - e, r.max_x, r.max_y}, edge);
    paint::fill_rect_snapped(p, {r.min_x, r.min_y, r.min_x + e, r.max_y}, edge);
    paint::fill_rect_snapped(p, {r.max_x - e, r.min_y, r.max_x, r.max_y}, edge);
    text::TextPainter tp(text::shaper(fonts::Family::ui, font_points() * s));
    const bool rtl = i18n::catalogue().is_rtl(i18n::current_language());
    const theme::TooltipStyle st = style();
    const auto [w, h] = tp.block_size(text_);
    // Right to left, the block is placed back from the right edge by its margin and measured
    // width.
    const float left = rtl ? r.max_x - st.margin_right * s - w : st.margin_left * s;
    tp.paint_box(list, left, st.margin_top * s, text_, pal[Role::text], rtl);
    ImGui::SetCursorScreenPos(ImVec2(0, 0));
    ImGui::Dummy(io.DisplaySize);
    winui::widget_info_label(widgets::NodeRole::text, text_, true);
    window::end_whole_surface();
  }

 private:
  std::string text_;
};

}  // namespace

DropTargetTooltip::~DropTargetTooltip() {
  if (window_ != 0) window::close_window(window_);
}

void DropTargetTooltip::follow(bool resting, PointF place) {
  const std::string text(text::translate(kTooltip));
  // A window that was closed elsewhere is caught here too, since its stale id would otherwise
  // block a new one. With changed text the call goes on below and reopens at once.
  if (window_ != 0 && (!resting || text != shown_ || !window::window_open(window_))) {
    window::close_window(window_);
    window_ = 0;
  }
  // A window still open is left where it is, even if the place has changed.
  if (!resting || window_ != 0) return;
  const float s = window::zoom_factor();
  const theme::TooltipStyle st = style();
  text::TextPainter tp(text::shaper(fonts::Family::ui, font_points() * s));
  const auto [w, h] = tp.block_size(text);
  // Rounded up, so a fraction of a pixel never cuts the text.
  const int width = static_cast<int>(std::ceil(w + (st.margin_left + st.margin_right) * s));
  const int height = static_cast<int>(std::ceil(h + (st.margin_top + st.margin_bottom) * s));
  int x = static_cast<int>(std::lround(place.x * s));
  int y = static_cast<int>(std::lround((place.y + kSide + kGap) * s));
  // Kept on the screen: above the drop target when there is no room below it.
  SDL_Rect bounds{};
  if (SDL_GetDisplayUsableBounds(0, &bounds) == 0 && bounds.w > 0) {
    // With a screen 800 high, zoom 1, a place at 740 and a height of 20, below would end at 820,
    // so the top becomes 736 - 20 = 716.
    if (y + height > bounds.y + bounds.h) y = static_cast<int>(std::lround((place.y - kGap) * s)) - height;
    // The inner max keeps the upper limit from falling under the lower one when the tooltip is
    // wider than the screen, which std::clamp does not allow; the left edge then wins.
    x = std::clamp(x, bounds.x, std::max(bounds.x, bounds.x + bounds.w - width));
  }
  window::WindowOptions o;
  o.kind = window::WindowKind::popup;
  o.app_id = "zarodownload";
  o.title = "zarodownload tooltip";
  o.position = window::Point{x, y};
  o.inner_size = {std::max(1, width), std::max(1, height)};
  o.min_inner_size = {1, 1};
  o.takes_focus = false;
  o.taskbar_button = false;
  window_ = window::open_window(o, std::make_unique<TooltipBody>(text));
  shown_ = text;
}

}  // namespace droptarget
