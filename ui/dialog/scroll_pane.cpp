#include "ui/dialog/scroll_pane.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <utility>

#include "ui/paint/primitives.h"
#include "ui/theme/current_theme.h"
#include "ui/controls/button.h"
#include "ui/widgets/keyboard.h"
#include "ui/widgets/ui_state.h"
#include "ui/window/window_shell.h"

namespace dialog {
namespace {

using theme::Role;

constexpr float kBar = 17, kStep = 16, kTolerance = 0.5f, kFocusMargin = 4;

using Offsets = std::pair<float, float>;

float clamp_offset(float offset, float content, float view) { return std::clamp(offset, 0.0f, std::max(content - view, 0.0f)); }

// One bar: the track, and a thumb that the pointer drags; a click on the track moves by a view.
void scroll_bar(ImGuiID id, const widgets::RectF& r, bool vertical, float content, float view, float& offset) {
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  const theme::ThemePalette& p = theme::current_palette();
  const paint::Painter painter{window->DrawList, ImGui::GetIO().DisplayFramebufferScale.x};
  paint::fill_rect_snapped(painter, r, p[Role::scroll_track]);
  const float track = vertical ? r.max_y - r.min_y : r.max_x - r.min_x;
  if (content <= 0 || track <= 0) return;
  const float thumb = std::clamp(track * view / content, std::min(track, 16.0f), track);
  const float travel = std::max(track - thumb, 1.0f);
  const float room = std::max(content - view, 1.0f);
  const float start = (vertical ? r.min_y : r.min_x) + travel * offset / room;
  const widgets::RectF thumb_rect = vertical ? widgets::RectF{r.min_x + 2, start, r.max_x - 2, start + thumb}
                                    : widgets::RectF{start, r.min_y + 2, start + thumb, r.max_y - 2};
  const ImRect bb(ImVec2(r.min_x, r.min_y), ImVec2(r.max_x, r.max_y));
  ImGui::ItemAdd(bb, id);
  bool hovered = false, held = false;
  ImGui::ButtonBehavior(bb, id, &hovered, &held, ImGuiButtonFlags_PressedOnClick);
  const ImVec2 mouse = ImGui::GetIO().MousePos;
  const float along = vertical ? mouse.y : mouse.x;
  widgets::UiState& state = widgets::ui_state();
  const widgets::WidgetId grab_key = widgets::state_id("pane-grab", id);
  if (ImGui::IsItemActivated()) {
    const bool on_thumb = along >= start && along <= start + thumb;
    if (on_thumb) {
      state.set(grab_key, along - start);
    } else {
      offset += (along < start ? -view : view);
      state.remove<float>(grab_key);
    }
  }
  if (held) {
    if (const auto grab = state.get<float>(grab_key)) offset = (along - *grab - (vertical ? r.min_y : r.min_x)) / travel * room;
  } else {
    state.remove<float>(grab_key);
  }
  paint::fill_rect_snapped(painter, thumb_rect, p[held ? Role::scroll_thumb_pressed : hovered ? Role::scroll_thumb_hot : Role::scroll_thumb]);
}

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
  body(l.origin_x, l.origin_y);
  winui::set_content_origin(0, 0);
  ImGui::PopClipRect();

  // A control that took the focus, or one asked to be shown, is scrolled into view with a margin.
  const widgets::WidgetId focus_key = widgets::state_id("pane-focus", salt);
  if (const auto reveal = winui::take_reveal()) {
    const std::uint32_t before = state.get_or<std::uint32_t>(focus_key, 0);
    if (reveal->once || reveal->widget != before) {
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

  // The wheel over the view, unless a list inside took it this frame.
  const ImVec2 mouse = ImGui::GetIO().MousePos;
  const bool over = mouse.x >= v.min_x && mouse.x <= v.max_x && mouse.y >= v.min_y && mouse.y <= v.max_y;
  if (over && l.vertical && !widgets::wheel_taken()) {
    const float page = std::max(std::floor(vh / (kStep * scale)), 1.0f);
    oy += kStep * scale * widgets::sum_wheel_events(widgets::current_input(), 3, page, kStep * scale);
  }

  widgets::MirrorScope span(area.min_x, area.max_x, false);
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  const float bx = rtl ? area.min_x : v.max_x;
  if (l.vertical) {
    scroll_bar(window->GetID((std::string(salt) + "pane-v").c_str()), widgets::RectF{bx, v.min_y, bx + bar, v.max_y}, true, h, vh,
               oy);
  }
  if (l.horizontal) {
    scroll_bar(window->GetID((std::string(salt) + "pane-h").c_str()), widgets::RectF{v.min_x, v.max_y, v.max_x, area.max_y},
               false, w, vw, ox);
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
