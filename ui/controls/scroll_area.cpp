#include "ui/controls/scroll_area.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fmt/format.h>
#include <string>
#include <vector>

#include "ui/controls/context_menus.h"
#include "ui/controls/scroll_bar.h"
#include "ui/controls/wheel_scroll.h"
#include "ui/text/style_shapers.h"
#include "ui/text/word_wrap.h"
#include "ui/text/paragraph_direction.h"
#include "ui/theme/current_theme.h"
#include "ui/widgets/frame_input.h"
#include "ui/widgets/item_add.h"
#include "ui/widgets/node_windows.h"
#include "ui/widgets/ui_state.h"
#include "ui/window/window_shell.h"
#include "ui/window/zoom.h"

namespace winui {
namespace {

// A paragraph's direction: that of its first strong character (left to right without one).
bool line_right_to_left(std::string_view line) { return text::first_strong_right_to_left(line).value_or(false); }

bool clip_empty(const paint::Painter& p) {
  if (!p.list) return true;
  const ImVec4 clip = p.list->_ClipRectStack.empty() ? ImVec4(0, 0, 0, 0) : p.list->_ClipRectStack.back();
  return clip.z <= clip.x || clip.w <= clip.y;
}

std::uint32_t sub_id(std::uint32_t id, const char* salt) { return ImHashStr(salt, 0, id); }

}  // namespace

std::size_t paint_wrapped_lines(const paint::Painter& p, text::TextPainter& tp, float x, float y, std::string_view text,
                                palette::Colour colour, float right, float line_height) {
  const float width = std::max(right - x, 1.0f);
  const bool counting = clip_empty(p);
  // The block is placed mirrored; inside it a right-to-left paragraph's lines end at the block's
  // right edge in a right-to-left UI, and every line is laid out in its paragraph's direction.
  const bool mirrored = widgets::in_mirror_span();
  const float left = std::round(mirrored ? widgets::mirror_interval(x, right - x).first : x);
  widgets::MirrorScope plain(0, 0, false);
  const ImVec4 clip = counting ? ImVec4(0, 0, 0, 0) : p.list->_ClipRectStack.back();
  std::size_t n = 0;
  for (std::size_t at = 0;;) {
    const auto lf = text.find('\n', at);
    const std::string_view paragraph = text.substr(at, lf == std::string_view::npos ? std::string_view::npos : lf - at);
    const bool right_to_left = line_right_to_left(paragraph);
    for (const std::string& line : text::wrap_text(tp.measure(), paragraph, width)) {
      const float top = y + static_cast<float>(n++) * line_height;
      // Lines wholly outside the clip rectangle are only counted.
      if (counting || top + line_height < clip.y - line_height || top > clip.w + line_height) continue;
      const float start = mirrored && right_to_left ? std::round(left + width - tp.width(line)) : left;
      tp.paint(p.list, start, top, line, colour, right_to_left, false);
    }
    if (lf == std::string_view::npos) break;
    at = lf + 1;
  }
  return n;
}

AreaLayout area_layout(const widgets::RectF& r, float line_height, float scale,
                       const std::function<std::size_t(float right)>& count) {
  AreaLayout l;
  const float rows = line_height > 0 ? (r.max_y - r.min_y - 6 * scale) / line_height : 1;
  l.visible = rows >= 1 ? static_cast<std::int64_t>(std::min(rows, 1e9f)) : 1;
  l.right = r.max_x - 6 * scale;
  l.lines = static_cast<std::int64_t>(count(l.right));
  if (l.lines > l.visible) {
    l.bar = true;
    l.right = r.max_x - 21 * scale;
    l.lines = static_cast<std::int64_t>(count(l.right));
  }
  return l;
}

float area_key_step(int up, int down, int page_up, int page_down, int home, int end, std::int64_t visible,
                    std::int64_t lines) {
  const float page = static_cast<float>(std::max<std::int64_t>(visible - 1, 1));
  const float n = static_cast<float>(lines);
  return static_cast<float>(down - up) + page * static_cast<float>(page_down - page_up) + n * static_cast<float>(end - home);
}

void scroll_area(std::uint32_t id, const widgets::RectF& logical, std::string_view text, palette::Colour colour,
                 float line_height_pt, bool keys) {
  ImGuiContext* ui = ImGui::GetCurrentContext();
  ImGuiWindow* window = ui ? ui->CurrentWindow : nullptr;
  if (!window) return;
  const float scale = window::zoom_factor();
  const float line_height = line_height_pt * scale;
  const theme::Theme& t = theme::current_theme();
  text::TextPainter tp(text::shaper(fonts::Family::tahoma, t.sizes[theme::Size::font_ui]));
  const float x = logical.min_x + 6 * scale;

  // 1. Lines at the full width, and again beside the bar when they do not fit.
  const paint::Painter counter{nullptr, 1};
  const AreaLayout l = area_layout(logical, line_height, scale, [&](float right) {
    return paint_wrapped_lines(counter, tp, x, 0, text, colour, right, line_height);
  });

  // 2. The stored position.
  widgets::UiState& state = widgets::ui_state();
  const widgets::WidgetId key = widgets::state_id("scroll-area", id);
  const std::optional<float> stored = state.get<float>(key);
  float position = stored.value_or(0.0f);

  // 3. The area senses the pointer over its (mirrored) rectangle.
  const widgets::RectF r = widgets::mirror_rect(logical);
  const ImRect bb(ImVec2(r.min_x, r.min_y), ImVec2(r.max_x, r.max_y));
  const std::uint32_t area_id = sub_id(id, "area");
  widgets::item_add(bb, area_id);
  bool hovered = false, held = false;
  ImGui::ButtonBehavior(bb, area_id, &hovered, &held);
  const bool over = ImGui::IsMousePosValid() && bb.Contains(ImGui::GetIO().MousePos);
  // The area's node: the whole text, and (below) the position in lines as its value.
  if (widgets::NodeTable* table = widgets::current_nodes()) {
    const float px = ImGui::GetIO().DisplayFramebufferScale.x;
    widgets::Node node;
    node.id = area_id;
    node.role = widgets::NodeRole::text;
    node.text = std::string(text);
    node.rect = {r.min_x * px, r.min_y * px, (r.max_x - r.min_x) * px, (r.max_y - r.min_y) * px};
    table->record(std::move(node));
  }

  // 4. The wheel while the pointer is over it: lines, a page being the visible lines.
  if (over) position += take_wheel_scroll(line_height, static_cast<float>(l.visible));

  // 5. The Copy menu of the whole text, on a right-click over the area.
  copy_context_menu(MenuField{area_id, r, false, over}, text);

  // 6. The navigation keys of this frame.
  if (keys) {
    int count[6] = {};
    for (const widgets::KeyPress& press : widgets::current_input().presses) {
      if (press.consumed) continue;
      switch (press.key) {
        case widgets::Key::up: ++count[0]; break;
        case widgets::Key::down: ++count[1]; break;
        case widgets::Key::page_up: ++count[2]; break;
        case widgets::Key::page_down: ++count[3]; break;
        case widgets::Key::home: ++count[4]; break;
        case widgets::Key::end: ++count[5]; break;
        default: break;
      }
    }
    position += area_key_step(count[0], count[1], count[2], count[3], count[4], count[5], l.visible, l.lines);
  }

  // 7. Clamp; a moved position is drawn again at once.
  const float largest = static_cast<float>(std::max<std::int64_t>(l.lines - l.visible, 0));
  position = std::isnan(position) ? 0 : std::clamp(position, 0.0f, largest);
  if (stored && *stored != position) window::repaint_after(std::chrono::milliseconds(0));

  if (widgets::NodeTable* table = widgets::current_nodes()) {
    if (widgets::Node* node = table->recorded(area_id)) node->value = fmt::format("{}", position);
  }

  // 8. The text, clipped inside a 2 point margin.
  const paint::Painter painter{window->DrawList, ImGui::GetIO().DisplayFramebufferScale.x};
  ImGui::PushClipRect(ImVec2(r.min_x + 2 * scale, r.min_y + 2 * scale), ImVec2(r.max_x - 2 * scale, r.max_y - 2 * scale),
                      true);
  paint_wrapped_lines(painter, tp, x, logical.min_y + 16 * scale - position * line_height, text, colour, l.right,
                      line_height);
  ImGui::PopClipRect();

  // 9. The bar, on the right (on the left in a right-to-left language).
  if (l.bar) {
    const widgets::RectF bar =
        widgets::mirror_rect({logical.max_x - 18 * scale, logical.min_y + 1 * scale, logical.max_x - 1 * scale,
                              logical.max_y - 1 * scale});
    const float before = position;
    widgets::MirrorScope plain(0, 0, false);
    if (scroll_bar(sub_id(id, "bar"), bar, true, static_cast<float>(l.lines), static_cast<float>(l.visible), 1,
                   position, scale) &&
        before != position) {
      window::repaint_after(std::chrono::milliseconds(0));
    }
  }

  // 10. The position for the next frame.
  state.set(key, position);
}

}  // namespace winui
