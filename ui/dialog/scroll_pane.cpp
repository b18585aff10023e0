#include "ui/dialog/scroll_pane.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <utility>

#include "ui/controls/scroll_bar.h"
#include "ui/controls/wheel_scroll.h"
#include "ui/paint/primitives.h"
#include "ui/theme/current_theme.h"
#include "ui/controls/button.h"
#include "ui/widgets/frame_input.h"
#include "ui/widgets/keyboard.h"
#include "ui/widgets/ui_state.h"
#include "ui/window/window_shell.h"

namespace dialog {
namespace {

using theme::Role;

constexpr float kBar = 17, kStep = 16, kTolerance = 0.5f, kFocusMargin = 4;

using Offsets = std::pair<float, float>;

float clamp_offset(float offset, float content, float view) { return std::clamp(offset, 0.0f, std::max(content - view, 0.0f)); }

}  // namespace

PaneLayout pane_layout(const widgets::RectF& area, float w, float h, float ox, float oy, bool rtl, float scale) {
  const float bar = kBar * scale, tolerance = kTolerance * scale;
  const float aw = area.max_x - area.min_x, ah = area.max_y - area.min_y;
  PaneLayout l;
  const bool vertical_needed = h > ah + tolerance;
  l.horizontal = w > aw - (vertical_needed ? bar : 0) + tolerance;
  l.vertical = vertical_needed || (l.horizontal && h > ah - bar + tolerance);
  l.view = {area.min_x + (l.vertical && rtl ? bar : 0), area.min_y, area.max_x - (l.vertical && !rtl ? bar : 0),
            area.max_y - (l.horizontal ? bar : 0)};
  ox = clamp_offset(ox, w, l.view.max_x - l.view.min_x);
  oy = clamp_offset(oy, h, l.view.max_y - l.view.min_y);
  l.origin_x = std::round(rtl ? l.view.max_x - w + ox : l.view.min_x - ox);
  l.origin_y = std::round(l.view.min_y - oy);
  return l;
}

void scroll_pane(const widgets::RectF& area, std::string_view salt, float w, float h, bool rtl, float scale,
                 const std::function<void(float, float)>& body) {
  const float bar = kBar * scale;
  const PaneLayout fits = pane_layout(area, w, h, 0, 0, rtl, scale);
  if (!fits.vertical && !fits.horizontal) {
    // The body lays out logically: a right-to-left language mirrors it inside the content's span.
    widgets::MirrorScope content(area.min_x, area.min_x + w, rtl);
    body(area.min_x, area.min_y);
    return;
  }
  widgets::UiState& state = widgets::ui_state();
  const widgets::WidgetId offsets_key = widgets::state_id("pane", salt);
  auto [ox, oy] = state.get_or<Offsets>(offsets_key, {0.0f, 0.0f});
  PaneLayout l = pane_layout(area, w, h, ox, oy, rtl, scale);
  const widgets::RectF& v = l.view;
  const float vw = v.max_x - v.min_x, vh = v.max_y - v.min_y;
  ox = clamp_offset(ox, w, vw);
  oy = clamp_offset(oy, h, vh);

  ImGui::PushClipRect(ImVec2(v.min_x, v.min_y), ImVec2(v.max_x, v.max_y), true);
  winui::set_content_origin(l.origin_x, l.origin_y);
  {
    // Mirrored inside the content's own span, so that offset 0 shows where a right-to-left
    // content starts (its right end) beside the bar on the left.
    widgets::MirrorScope content(l.origin_x, l.origin_x + w, rtl);
    body(l.origin_x, l.origin_y);
  }
  winui::set_content_origin(0, 0);
  ImGui::PopClipRect();

  // A control that took the focus, or one asked to be shown, is scrolled into view with a margin.
  // The focus the window gives itself as it opens, before any key, press or wheel reached it, is
  // not: the window opens at the top of its content (its tabs, its first fields), as a page does;
  // every focus after it is the user's and is scrolled to.
  const widgets::WidgetId focus_key = widgets::state_id("pane-focus", salt);
  const widgets::WidgetId opened_key = widgets::state_id("pane-opening-focus-seen", salt);
  const widgets::FrameInput& input = widgets::current_input();
  bool opening_seen = state.get_or<bool>(opened_key, false) || !input.presses.empty() || !input.text.empty() ||
                      input.pointer_pressed || !input.wheel.empty();
  if (const auto reveal = winui::take_reveal()) {
    const std::uint32_t before = state.get_or<std::uint32_t>(focus_key, 0);
    const bool opening_focus = !reveal->once && !opening_seen;
    opening_seen = true;
    if (opening_focus) {
      state.set(focus_key, reveal->widget);
    } else if (reveal->once || reveal->widget != before) {
      state.set(focus_key, reveal->widget);
      // The rectangle as laid out, in the view's coordinates.
      const widgets::RectF& r = reveal->rect;
      const float margin = kFocusMargin * scale;
      float dx = 0, dy = 0;
      if (r.min_x < v.min_x) dx = (r.min_x - v.min_x) - margin;
      else if (r.max_x > v.max_x) dx = std::min(r.min_x - v.min_x, r.max_x - v.max_x + margin);
      if (r.min_y < v.min_y) dy = (r.min_y - v.min_y) - margin;
      else if (r.max_y > v.max_y) dy = std::min(r.min_y - v.min_y, r.max_y - v.max_y + margin);
      ox += rtl ? -dx : dx;
      oy += dy;
    }
  } else {
    state.remove<std::uint32_t>(focus_key);
  }
  state.set(opened_key, opening_seen);

  // The wheel over the view, unless a list or text inside took it in this frame: the body was
  // drawn first, so the innermost scrolling widget under the pointer has had its turn.
  const ImVec2 mouse = ImGui::GetIO().MousePos;
  const bool over = mouse.x >= v.min_x && mouse.x <= v.max_x && mouse.y >= v.min_y && mouse.y <= v.max_y;
  if (over && l.vertical && !widgets::wheel_taken()) {
    const float step = kStep * scale;
    const float page = std::max(std::floor(vh / step), 1.0f);
    oy += step * winui::take_wheel_scroll(step, page);
  }

  ImGuiWindow* window = ImGui::GetCurrentWindow();
  const float bx = rtl ? area.min_x : v.max_x;
  if (l.vertical) {
    // Vertical bars are never mirrored: the pane has placed it on the side the language reads from.
    widgets::MirrorScope plain(area.min_x, area.max_x, false);
    winui::scroll_bar(window->GetID((std::string(salt) + "pane-v").c_str()),
                      widgets::RectF{bx, v.min_y, bx + bar, v.max_y}, true, h, vh, kStep * scale, oy, scale);
  }
  if (l.horizontal) {
    // In a right-to-left language offset 0 shows the content's right end, and the bar runs from the right.
    widgets::MirrorScope span(area.min_x, area.max_x, rtl);
    winui::scroll_bar(window->GetID((std::string(salt) + "pane-h").c_str()),
                      widgets::RectF{v.min_x, v.max_y, v.max_x, area.max_y}, false, w, vw, kStep * scale, ox, scale);
    if (l.vertical) {
      const paint::Painter painter{window->DrawList, ImGui::GetIO().DisplayFramebufferScale.x};
      paint::fill_rect_snapped(painter, widgets::RectF{bx, v.max_y, bx + bar, area.max_y}, theme::current_palette()[Role::scroll_corner]);
    }
  }

  ox = clamp_offset(ox, w, vw);
  oy = clamp_offset(oy, h, vh);
  const PaneLayout after = pane_layout(area, w, h, ox, oy, rtl, scale);
  // Moved: draw once more at once, without waiting for input.
  if (after.origin_x != l.origin_x || after.origin_y != l.origin_y) window::repaint_after(std::chrono::milliseconds(0));
  state.set(offsets_key, Offsets{ox, oy});
}

}  // namespace dialog
