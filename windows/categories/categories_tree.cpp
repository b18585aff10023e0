#include "windows/categories/categories_tree.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <optional>
#include <string>

#include "ui/controls/scroll_bar.h"
#include "ui/controls/wheel_scroll.h"
#include "ui/fonts/text_shaper.h"
#include "ui/paint/full_text.h"
#include "ui/paint/primitives.h"
#include "ui/text/elide.h"
#include "ui/text/ui_translation.h"
#include "ui/theme/current_theme.h"
#include "ui/widgets/access_nodes.h"
#include "ui/widgets/item_add.h"
#include "ui/widgets/keyboard.h"
#include "ui/widgets/mirror.h"
#include "ui/widgets/node_windows.h"
#include "ui/widgets/ui_state.h"
#include "ui/window/window_shell.h"
#include "windows/categories/expander_marks.h"
#include "windows/categories/row_icons.h"

namespace chrome {
namespace {

using palette::Colour;
using theme::Role;
using widgets::RectF;
using ResultKind = CategoryPanelResult::Kind;

// Window points to the window's units, and fills of point rectangles mirrored as one piece.
struct Canvas {
  paint::Painter p;
  float s = 1;
  [[nodiscard]] RectF units(float x0, float y0, float x1, float y1) const { return {x0 * s, y0 * s, x1 * s, y1 * s}; }
  // Mirrored, as the toolkit sees it.
  [[nodiscard]] RectF placed(float x0, float y0, float x1, float y1) const {
    return widgets::mirror_rect(units(x0, y0, x1, y1));
  }
  void fill(float x0, float y0, float x1, float y1, Colour c) const {
    paint::fill_rect_snapped(p, placed(x0, y0, x1, y1), c);
  }
  // (x0, y0)–(x1, y1) with both ends included.
  void fill_incl(float x0, float y0, float x1, float y1, Colour c) const { fill(x0, y0, x1 + 1, y1 + 1, c); }
  void dot(float x, float y, Colour c) const { fill(x, y, x + 1, y + 1, c); }
  // A 1-point outline inside the rectangle's edges.
  void outline(float x0, float y0, float x1, float y1, Colour c) const {
    fill(x0, y0, x1, y0 + 1, c);
    fill(x0, y1 - 1, x1, y1, c);
    fill(x0, y0, x0 + 1, y1, c);
    fill(x1 - 1, y0, x1, y1, c);
  }
};

// The close mark's face: Arial bold at the theme's bold UI size, made again when the size changes.
text::TextPainter& bold_painter(float pixels) {
  struct Bold {
    float pixels = 0;
    std::unique_ptr<fonts::TextShaper> shaper;
    std::unique_ptr<text::TextPainter> painter;
  };
  static Bold bold;
  if (!bold.painter || bold.pixels != pixels) {
    bold.painter.reset();
    bold.shaper = std::make_unique<fonts::TextShaper>(fonts::Family::arial_bold, pixels);
    bold.painter = std::make_unique<text::TextPainter>(*bold.shaper);
    bold.pixels = pixels;
  }
  return *bold.painter;
}

float radius_of(theme::Size size) { return std::clamp(std::round(theme::current_theme().sizes[size]), 0.0f, 255.0f); }

// A line of text whose baseline lies at window point y.
text::Rect label(const Canvas& c, text::TextPainter& tp, float x, float y, std::string_view line, Colour colour) {
  return tp.paint(c.p.list, x * c.s, (y - 1) * c.s, line, colour, widgets::in_mirror_span(), false);
}

// An area that senses clicks only (no hover tracking, no keyboard focus): whether it was pressed
// this frame and by which button. The tree's rows take a press as it goes down; a button
// (`on_release`) takes it as it comes up over it, as buttons do, so that what the press does to the
// window (the panel closed, the list widened under the pointer) is not pressed again by the same click.
struct Click {
  bool primary = false, secondary = false, double_primary = false;
  bool hovered = false, held = false;
};
Click sense(ImGuiID id, const RectF& placed, bool on_release = false) {
  const ImRect bb(ImVec2(placed.min_x, placed.min_y), ImVec2(placed.max_x, placed.max_y));
  Click out;
  if (!widgets::item_add(bb, id, nullptr, ImGuiItemFlags_NoTabStop | ImGuiItemFlags_NoNav)) return out;
  const int when = on_release ? ImGuiButtonFlags_PressedOnClickRelease : ImGuiButtonFlags_PressedOnClick;
  const bool pressed = ImGui::ButtonBehavior(
      bb, id, &out.hovered, &out.held,
      when | ImGuiButtonFlags_MouseButtonLeft | ImGuiButtonFlags_MouseButtonRight | ImGuiButtonFlags_NoNavFocus);
  if (!pressed) return out;
  out.secondary = on_release ? ImGui::IsMouseReleased(ImGuiMouseButton_Right) : ImGui::IsMouseClicked(ImGuiMouseButton_Right);
  out.primary = !out.secondary;
  out.double_primary = out.primary && ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left);
  return out;
}

// The pointer in window points, as painted (right-to-left positions not taken back).
std::pair<float, float> pointer_points(float s) {
  const ImVec2 m = ImGui::GetIO().MousePos;
  return {m.x / s, m.y / s};
}

void repaint_soon() { window::repaint_after(std::chrono::milliseconds(0)); }

}  // namespace

CategoryPanelResult categories_tree(text::TextPainter& tp, const TreeSpace& space, const PanelEdges& e,
                                    std::span<const CategoryTreeRow> rows, bool focused) {
  CategoryPanelResult result;
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  if (!window) return result;
  widgets::MirrorScope mirror(0, space.width * space.scale, space.right_to_left);
  const Canvas c{{window->DrawList, ImGui::GetIO().DisplayFramebufferScale.x}, space.scale};
  const float s = space.scale;
  const theme::ThemePalette& pal = theme::current_palette();
  // A point taken back to left-to-right coordinates.
  const auto ltr_x = [&](float x) { return space.right_to_left ? space.width - x : x; };

  const float x = e.x, T = e.top, B = e.bottom, R = e.right;
  const float Y0 = tree_top(e);

  // Frame, caption line, caption.
  c.outline(x + 6, T + 90, R, B - 5, pal[Role::tree_frame]);
  c.fill_incl(x + 6, Y0, R - 1, Y0, pal[Role::tree_frame]);
  const std::string_view caption = text::translate("Categories");
  const float room = std::max(0.0f, (R - 21) - (x + 12)) * s;
  const std::string shown = tp.width(caption) > room ? text::elide_to_width(tp.measure(), caption, room) : std::string(caption);
  const text::Rect painted = label(c, tp, x + 12, T + 103, shown, pal[Role::menu_text]);
  if (shown != caption) {
    paint::hover_full_text(RectF{painted.left, painted.top, painted.right, painted.bottom}, ImGui::GetID("categories-caption"),
                           caption);
  }

  // The close button.
  {
    const ImGuiID id = ImGui::GetID("cat-close");
    const RectF area = c.placed(R - 19, T + 92, R - 3, T + 107);
    const Click click = sense(id, area, true);
    // Named for what it closes: the window's own Close button is "Close".
    winui::widget_info_label(widgets::NodeRole::button, text::translate("Close Categories"), true);
    std::optional<Colour> back;
    if (click.hovered) back = click.held ? pal[Role::subtle_pressed] : pal[Role::subtle_hot];
    if (back) {
      window->DrawList->AddRectFilled(ImVec2(area.min_x, area.min_y), ImVec2(area.max_x, area.max_y),
                                      palette::straight_rgba(*back), radius_of(theme::Size::radius_part) * s);
    }
    const float bold_px = std::round(theme::current_theme().sizes[theme::Size::font_ui_bold] * s);
    label(c, bold_painter(bold_px), R - 15, T + 103, text::translate("x"), pal[Role::menu_text]);
    paint::hover_full_text(area, ImGui::GetID("cat-close-tip"), text::translate("Close"));
    if (click.primary || winui::press_requested(id)) result = {ResultKind::close};
  }

  // Tree background, scroll geometry.
  c.fill(x + 8, Y0, R - 3, B - 9, pal[Role::tree]);
  const float wc = content_width(tp.measure(), rows, s);
  const TreeArea a = tree_area(e, rows.size(), wc);
  widgets::UiState& ui = widgets::ui_state();
  const widgets::WidgetId scroll_key = widgets::state_id("tree-scroll");
  const auto kept = ui.get_or<std::pair<float, float>>(scroll_key, {0.0f, 0.0f});
  TreeScroll scroll{kept.first, kept.second};
  const auto [px, py] = pointer_points(s);
  const bool over_tree = ltr_x(px) >= a.left && ltr_x(px) < a.right && py >= a.top && py < a.bottom;
  if (over_tree && ImGui::IsWindowHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem)) {
    scroll.first += winui::take_wheel_scroll(kTreeRowHeight, static_cast<float>(a.page));
    scroll.offset -= ImGui::GetIO().MouseWheelH * 15;
  }
  scroll = clamp_scroll(a, rows.size(), wc, scroll);
  const float xs = x - scroll.offset;  // rows are drawn shifted by the horizontal offset

  // Rows: lines, marks, icons, labels, counts and their areas, clipped to the rows' part.
  const RectF clip = c.placed(a.left, a.top, a.visible_right, a.rows_bottom);
  ImGui::PushClipRect(ImVec2(clip.min_x, clip.min_y), ImVec2(clip.max_x, clip.max_y), true);
  const auto row_y = [&](std::size_t i) { return a.top + kTreeRowHeight * (static_cast<float>(i) - scroll.first); };
  // Dotted lines on every other whole point counted from the tree's top.
  const auto dotted_run = [&](float lx, float from, float to) {
    for (float y = std::ceil(from); y <= to; ++y)
      if (static_cast<long long>(y - a.top) % 2 == 0) c.dot(lx, y, pal[Role::tree_lines]);
  };
  const std::vector<std::size_t> tops = top_level_rows(rows);
  if (!tops.empty()) dotted_run(xs + 19, row_y(tops.front()), row_y(tops.back()) + 8);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const float y = row_y(i);
    if (y + kTreeRowHeight < a.top || y >= a.rows_bottom) continue;
    const float from = rows[i].level == 0 ? xs + 19 : xs + 38;
    for (int k = 0; k < 6; ++k) c.dot(from + 2 * static_cast<float>(k), y + 8, pal[Role::tree_lines]);
    if (rows[i].level == 1) {
      const bool next_child = i + 1 < rows.size() && rows[i + 1].level == 1;
      dotted_run(xs + 38, y, y + (next_child ? 15 : 8));
    }
  }

  widgets::NodeTable* nodes = widgets::current_nodes();
  std::optional<std::pair<std::size_t, std::pair<float, float>>> menu_row;  // the selected row and its anchor
  // The tree's own node (the blank area below the rows, recorded after them) holds the rows' nodes.
  const ImGuiID tree_id = ImGui::GetID("tree-blank");
  ImGui::PushID("tree-row");
  for (std::size_t k = 0; k < rows.size(); ++k) {
    const CategoryTreeRow& row = rows[k];
    const float y = row_y(k);
    if (y < a.top || y >= a.rows_bottom) continue;
    const std::string name = shown_label(row);
    const float lx = label_left(xs, row.level), ix = icon_left(xs, row.level);
    // A label longer than its room is cut with an ellipsis (the whole of it in a tooltip), so that
    // a mirrored tree does not lose its first letters at the far edge; scrolling gives it more room.
    // A count keeps its room after the label: the name gives way, the number is read whole.
    const std::string count = row.count ? count_label(*row.count) : std::string();
    const float count_room = row.count ? tp.width(count) / s + 5 : 0;
    const float room = std::max(0.0f, label_room(a, lx) - count_room);
    const bool cut = tp.width(name) / s > room;
    const std::string shown = cut ? text::elide_to_width(tp.measure(), name, room * s) : name;
    const float tw = tp.width(shown) / s;
    if (row.selected) c.fill_incl(lx - 2, y, lx + tw + 1, y + 15, pal[Role::selection_inactive]);
    if (row.expander != Expander::none) {
      // Painted at the row's mirrored place: the marks mirror their own cells.
      paint_expander(c.p, xs * s, y * s, row.expander == Expander::expanded, pal.flags.tree_chevrons, pal[Role::tree],
                     pal[Role::tree_expander], s);
    }
    paint_tree_icon(c.p, row.icon, ix * s, y * s, s);
    if (row.emblem) paint_tree_emblem(c.p, *row.emblem, (ix + 7) * s, (y + 7) * s, s);
    const text::Rect painted = label(c, tp, lx, y + 11, shown, pal[Role::menu_text]);
    if (focused && row.selected) {
      paint::focus_rect(c.p, c.placed(lx - 3, y, lx + tw + 3, y + 16), theme::current_theme().sizes[theme::Size::radius] * s,
                        widgets::update_keyboard_in_use(window->RootWindow->ID));
    }
    if (row.count) label(c, tp, lx + tw + 5, y + 11, count, pal[Role::text_muted]);

    // The row's area, its node and what was asked of it.
    const ImGuiID id = window->GetID(static_cast<int>(k));
    const float top = std::max(a.top, y), bottom = std::min(a.rows_bottom, y + kTreeRowHeight);
    const Click click = sense(id, c.placed(a.left, top, a.visible_right, bottom));
    winui::widget_info_label(widgets::NodeRole::tree_row, chrome::row_access_name(row), true);
    const std::optional<bool> open =
        row.expander == Expander::none ? std::nullopt : std::optional<bool>(row.expander == Expander::expanded);
    winui::set_tree_row_node(id, row.selected, row.level, open);
    if (nodes) {
      if (widgets::Node* node = nodes->recorded(id)) {
        node->actions |= widgets::action_bit(widgets::NodeAction::press);
        node->parent = tree_id;
        // What the row shows: its label, maybe cut, and its count.
        node->text = row.count ? shown + " " + count : shown;
        // The selected row stands for the tree with the keyboard, as a reader names it.
        node->focused = focused && row.selected;
      }
    }
    // The keyboard menu's anchor: 24 points into the row, on its bottom edge, as painted.
    const std::pair<float, float> anchor{space.right_to_left ? space.width - (a.left + 24) : a.left + 24, bottom};
    if (row.selected) menu_row = {k, anchor};
    const winui::ExpandCollapseRequests asked = winui::expand_collapse_requests(id);
    if ((asked.expand && open == false) || (asked.collapse && open == true)) result = {ResultKind::toggle, k};
    if (asked.context_menu) result = {ResultKind::context_menu, k, anchor.first, anchor.second};
    if (asked.expand || asked.collapse || asked.context_menu) repaint_soon();
    if (click.primary || winui::press_requested(id)) {
      result = click.primary && open && on_expander(xs, ltr_x(px)) ? CategoryPanelResult{ResultKind::toggle, k}
                                                                    : CategoryPanelResult{ResultKind::select, k};
    }
    if (click.double_primary && open) result = {ResultKind::toggle, k};
    if (click.secondary) result = {ResultKind::context_menu, k, px, py};
    // A cut label shows its whole text while the pointer rests on it. The row itself takes the
    // pointer: an item of the tooltip's own over the label would take the clicks meant for the row.
    if (cut && click.hovered &&
        ImGui::IsMouseHoveringRect(ImVec2(painted.left, painted.top), ImVec2(painted.right, painted.bottom), false)) {
      paint::show_tooltip(name);
    }
  }
  ImGui::PopID();

  // The blank area below the rows (the rows' areas, registered first, take their own clicks): a
  // secondary click there opens the selected row's menu.
  {
    const Click click = sense(tree_id, clip);
    winui::widget_info_label(widgets::NodeRole::tree, text::translate("Categories"), true);
    if (click.secondary && !rows.empty()) {
      const auto selected = std::ranges::find_if(rows, [](const CategoryTreeRow& r) { return r.selected; });
      if (selected != rows.end())
        result = {ResultKind::context_menu, static_cast<std::size_t>(selected - rows.begin()), px, py};
    }
  }
  ImGui::PopClipRect();

  // Shift+F10 or the Menu key while the tree has the focus.
  if (focused && menu_row && widgets::context_menu_key(widgets::current_input())) {
    result = {ResultKind::context_menu, menu_row->first, menu_row->second.first, menu_row->second.second};
  }

  // Scroll bars, under the ids "v" and "h" inside "tree-scroll".
  ImGui::PushID("tree-scroll");
  if (a.vertical_bar) {
    float first = scroll.first;
    if (winui::scroll_bar(ImGui::GetID("v"), c.placed(a.visible_right, a.top, a.right, a.rows_bottom), true,
                          static_cast<float>(rows.size()), static_cast<float>(a.page), 1, first, s)) {
      scroll.first = std::round(first);
      repaint_soon();
    }
  }
  if (a.horizontal_bar) {
    float offset = scroll.offset;
    if (winui::scroll_bar(ImGui::GetID("h"), c.placed(a.left, a.rows_bottom, a.visible_right, a.bottom), false, wc,
                          a.visible_right - a.left, 15, offset, s)) {
      scroll.offset = std::round(offset);
      repaint_soon();
    }
    if (a.vertical_bar) c.fill(a.visible_right, a.rows_bottom, a.visible_right + kTreeBar, a.rows_bottom + kTreeBar,
                               pal[Role::scroll_corner]);
  }
  ImGui::PopID();
  ui.set(scroll_key, std::pair<float, float>{scroll.first, scroll.offset});
  return result;
}

}  // namespace chrome
