/*
 * Runs a drop-down box anew in each frame: combo_box registers the rectangle, gathers clicks and
 * keys, paints, then answers node requests and shows the list. Between frames the UI state keeps
 * the open flag under the base id and the typed search under an id made from it, while the
 * selection stays with the caller. Painting comes before the node requests and the list's answer,
 * so a choice made there reaches the caption once the caller passes it back in. choice_button
 * shares the painting, the node and the dismissal check, but opens nothing itself.
 */
#include "ui/controls/combo_box.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <fmt/format.h>
#include <vector>

#include "ui/controls/button_face.h"
#include "ui/controls/edit_core.h"
#include "ui/controls/type_ahead.h"
#include "ui/menu/menu_row.h"
#include "ui/menu/popup_menu.h"
#include "ui/paint/full_text.h"
#include "ui/text/caption.h"
#include "ui/text/elide.h"
#include "ui/theme/current_theme.h"
#include "ui/widgets/access_nodes.h"
#include "ui/widgets/item_add.h"
#include "ui/widgets/keyboard.h"
#include "ui/widgets/node_windows.h"
#include "ui/widgets/ui_state.h"

namespace winui {
namespace {

using theme::Role;
using widgets::Key;
using widgets::RectF;

// Points exactly on an edge count as inside.
bool inside(std::pair<float, float> point, const RectF& r) {
  return point.first >= r.min_x && point.first <= r.max_x && point.second >= r.min_y && point.second <= r.max_y;
}

// Down, Up, Home or End pressed without modifiers: the first of them is taken and moves the choice.
std::optional<std::size_t> moved_by_keys(widgets::FrameInput& in, std::size_t selected, std::size_t last) {
  for (widgets::KeyPress& press : in.presses) {
    if (press.consumed || press.mods != widgets::Mods{}) continue;
    std::optional<std::size_t> to;
    switch (press.key) {
      // Clamped at the end: with last 4, Down from 3 gives 4 and Down from 4 stays there.
      case Key::down: to = std::min(selected + 1, last); break;
      // Zero is tested first because the index is unsigned: 0 - 1 would wrap to the largest value
      // and the clamp would turn that into last. An out-of-range 9 with last 4 comes back to 4.
      case Key::up: to = selected == 0 ? 0 : std::min(selected - 1, last); break;
      case Key::home: to = 0; break;
      case Key::end: to = last; break;
      default: continue;
    }
    // Taken even when the choice cannot move, as with Up on the first item, so the key does not go
    // on to another handler that honours the flag.
    press.consumed = true;
    return to;
  }
  return std::nullopt;
}

}  // namespace

std::string combo_popup_name(std::uint32_t base_id) { return fmt::format("combo-light-{:04X}", base_id & 0xFFFFu); }

void paint_combo_face(const paint::Painter& p, const RectF& r, ComboState state, float) {
  // The push button's face in its combo shape; the open list's is hot with an accent border.
  const ButtonKind kind = state == ComboState::disabled ? ButtonKind::disabled : ButtonKind::normal;
  // The cast passes the number on unchanged, so renumbering ComboState would change which face is
  // drawn. Open is mapped to hot before the cast.
  const ControlState face = state == ComboState::open ? ControlState::hot : static_cast<ControlState>(state);
  ButtonColors colours = button_colors(kind, face);
  if (state == ComboState::open) {
    const theme::ThemePalette& pal = theme::current_palette();
    colours = {pal[Role::button_hot], pal[Role::accent], pal[Role::accent], pal[Role::button_text]};
  }
  paint_button_face(p, r, kind, face, colours, FaceShape::combo);
}

void paint_chevron(const paint::Painter& p, float x, float y, bool enabled, float scale) {
  const palette::Colour c = theme::current_palette()[enabled ? Role::chevron : Role::chevron_disabled];
  // A fully transparent theme colour switches the chevron off.
  if (c.a() == 0) return;
  // A "v" 7 units wide and 3.5 high: at scale 2 and x = 100 it runs from 101 down to its point at
  // 108 and up to 115.
  const ImVec2 line[] = {ImVec2(x + 0.5f * scale, y + 0.5f * scale), ImVec2(x + 4 * scale, y + 4 * scale),
                         ImVec2(x + 7.5f * scale, y + 0.5f * scale)};
  p.list->AddPolyline(line, 3, palette::straight_rgba(c), ImDrawFlags_None, 1.2f * scale);
}

void paint_combo_edit_chevron(const paint::Painter& p, const RectF& box, bool right_to_left, float scale) {
  const float width = theme::current_theme().sizes[theme::Size::chevron_width];
  const palette::Colour c = theme::current_palette()[Role::combo_chevron];
  if (width <= 0 || c.a() == 0) return;
  // The stroke is 8 units wide. In a box from 0 to 100 at scale 1 it covers 86 to 94, or 7 to 15
  // when right to left.
  const float x = right_to_left ? box.min_x + 7 * scale : box.max_x - 14 * scale;
  const ImVec2 line[] = {ImVec2(x, box.min_y + 8.5f * scale), ImVec2(x + 4 * scale, box.min_y + 12.5f * scale),
                         ImVec2(x + 8 * scale, box.min_y + 8.5f * scale)};
  p.list->AddPolyline(line, 3, palette::straight_rgba(c), ImDrawFlags_None, width * scale);
}

void combo_access_info(widgets::NodeId id, const RectF& rect, std::string_view shown, bool enabled, bool open) {
  const std::string name = caption_label_for(rect).value_or("");
  widget_info_label(widgets::NodeRole::combo_box, text::caption_from_name(name), enabled);
  set_node_value(id, shown);
  if (widgets::NodeTable* table = widgets::current_nodes()) {
    if (widgets::Node* node = table->recorded(id)) node->text = std::string(shown);
  }
  // A disabled box gets no expand or collapse state, which matches combo_box reading requests only
  // while enabled.
  if (enabled) set_combo_node(id, open);
}

// Without this, pressing the box to close its list would close it and then open it again with the
// same click. Call it in each frame, also with false, because it is also what lets an unused point
// expire.
bool swallow_dismissing_click(bool clicked, const RectF& r) {
  const auto at = chrome::dismissed_at();
  if (!at) return clicked;
  if (clicked && inside(*at, r)) {
    chrome::forget_dismissed_at();
    return false;
  }
  const widgets::FrameInput& in = widgets::current_input();
  // The point must outlive the press: the toolkit reports a button's click on release, which may
  // come many frames later.
  if (!in.pointer_down && !in.pointer_released) chrome::forget_dismissed_at();
  return clicked;
}

// The test looks at the frame, not at the click's source: any press in the list counts, a consumed
// one too.
bool drop_key_click(std::uint32_t id, bool clicked) {
  const ImGuiContext* ui = ImGui::GetCurrentContext();
  if (clicked && ui && ui->NavId == id && !widgets::current_input().presses.empty()) return false;
  return clicked;
}

ChoiceResponse choice_button(text::TextPainter& tp, const RectF& logical, std::string_view caption,
                             std::string_view salt, float scale) {
  ChoiceResponse out;
  ImGuiContext* ui = ImGui::GetCurrentContext();
  ImGuiWindow* window = ui ? ui->CurrentWindow : nullptr;
  if (!window) return out;
  // Hit testing and painting use the mirrored rectangle; the node below is given the logical one.
  const RectF r = widgets::mirror_rect(logical);
  const bool rtl = widgets::in_mirror_span();
  const std::string key = fmt::format("combo:{}", salt);
  out.id = window->GetID(key.c_str());
  const ImRect bb(ImVec2(r.min_x, r.min_y), ImVec2(r.max_x, r.max_y));
  ImGui::ItemSize(bb);
  bool held = false;
  if (widgets::item_add(bb, out.id, nullptr, ImGuiItemFlags_Inputable)) {
    out.clicked = ImGui::ButtonBehavior(bb, out.id, &out.hovered, &held);
    // Moves the focus on the press itself, so out.focused below is already true in this frame.
    if (ImGui::IsItemActivated() && ui->NavId != out.id) ImGui::SetFocusID(out.id, window);
  }
  // A press asked of the node counts even when the button is scrolled out of view and item_add
  // returned false.
  if (press_requested(out.id)) out.clicked = true;
  out.clicked = swallow_dismissing_click(out.clicked, r);
  out.focused = ui->NavId == out.id && ui->NavWindow == window;
  combo_access_info(out.id, logical, caption, true, false);

  // Dragging off the button while holding it drops the pressed look, since both flags are needed.
  const ComboState state = held && out.hovered ? ComboState::pressed : out.hovered ? ComboState::hot : ComboState::normal;
  const paint::Painter p{window->DrawList, ImGui::GetIO().DisplayFramebufferScale.x};
  paint_combo_face(p, r, state, scale);
  paint_combo_edit_chevron(p, r, rtl, scale);
  if (out.focused) {
    const float radius = std::round(theme::current_theme().sizes[theme::Size::radius] * scale);
    paint::focus_rect(p, RectF{r.min_x + 2 * scale, r.min_y + 2 * scale, r.max_x - 2 * scale, r.max_y - 2 * scale},
                      radius, widgets::update_keyboard_in_use(window->RootWindow->ID));
  }
  // 27 units are kept for the 5 unit margin and the chevron: at scale 1 a box 150 wide leaves 123
  // for the caption.
  const float room = (r.max_x - r.min_x) - 27 * scale;
  const std::string shown =
      tp.width(caption) > room ? text::elide_to_width(tp.measure(), caption, room) : std::string(caption);
  widgets::MirrorScope plain(0, 0, false);
  // The side is already chosen here from the mirrored rectangle, so the text must not be mirrored
  // again. Right to left, the width of the cut text counts: with max_x 200 and text 60 wide at
  // scale 1 it starts at 135 and ends at 195.
  const float x = rtl ? r.max_x - 5 * scale - tp.width(shown) : r.min_x + 5 * scale;
  const text::Rect painted = tp.paint(window->DrawList, std::round(x), r.min_y + 12 * scale, shown,
                                      theme::current_palette()[Role::text], rtl, false);
  if (shown != caption) {
    paint::hover_full_text(RectF{painted.left, painted.top, painted.right, painted.bottom},
                           paint::full_text_id({"combo", salt}), caption);
  }
  return out;
}

// The selection may be changed in turn by keys, by a node request and by a pick in the list; the
// last one wins. An index past the end is accepted and shows an empty caption.
ComboResult combo_box(text::TextPainter& tp, const RectF& logical, std::span<const std::string> items,
                      std::size_t selected, bool enabled, std::string_view salt, float scale,
                      std::span<const std::string> english) {
  ComboResult out{false, selected};
  ImGuiContext* ui = ImGui::GetCurrentContext();
  ImGuiWindow* window = ui ? ui->CurrentWindow : nullptr;
  if (!window) return out;
  const RectF r = widgets::mirror_rect(logical);
  const bool rtl = widgets::in_mirror_span();

  // Ids: the base from the word "combo-light" and the salt; the box's own with the word "button".
  const std::string base_key = fmt::format("combo-light:{}", salt);
  // Hashed within the window's id stack, so a salt has to be unique only there. The base keys the
  // open flag and the popup; the box itself needs a separate id.
  const ImGuiID base = window->GetID(base_key.c_str());
  const ImGuiID id = ImHashStr("button", 0, base);
  const std::string popup = combo_popup_name(base);
  const ImRect bb(ImVec2(r.min_x, r.min_y), ImVec2(r.max_x, r.max_y));
  ImGui::ItemSize(bb);
  // An enabled box is a tab stop (the toolkit's "inputable" items), as buttons and fields are.
  const bool visible = widgets::item_add(bb, id, nullptr, enabled ? ImGuiItemFlags_Inputable : ImGuiItemFlags_NoTabStop);

  bool hovered = false, held = false, clicked = false;
  if (enabled && visible) {
    clicked = ImGui::ButtonBehavior(bb, id, &hovered, &held);
    if (ImGui::IsItemActivated() && ui->NavId != id) ImGui::SetFocusID(id, window);
  } else if (!enabled) {
    // A disabled box senses the pointer only and gives up the focus.
    hovered = visible && ImGui::IsItemHovered();
    // Focus left over from when the box was enabled would otherwise stay on a control that takes
    // no keys.
    if (ui->NavId == id) ImGui::ClearActiveID(), ui->NavId = 0;
  }
  if (enabled && press_requested(id)) clicked = true;
  // Also runs for a disabled box, where clicked is false, so the dismissal point can still expire.
  clicked = swallow_dismissing_click(clicked, r);
  const bool focused = enabled && ui->NavId == id && ui->NavWindow == window;

  widgets::UiState& state = widgets::ui_state();
  // A disabled box reads as closed and stores that at the end, so enabling it again does not bring
  // the list back.
  bool open = enabled && state.get_or<bool>(base, false);
  widgets::FrameInput& in = widgets::current_input();
  // Space or Enter on the focused box does not open the list.
  if (clicked && in.presses.empty()) open = !open;

  // Keys act here only while the list is closed. The check for items also protects size() - 1,
  // which would wrap on an empty list.
  if (focused && enabled && !items.empty() && !open) {
    const std::size_t last = items.size() - 1;
    if (widgets::dropdown_key(in)) {
      open = true;
      // The list starts at the current row, clamped to a real one: selection 9 among 4 items gives
      // row 3.
      chrome::open_popup_at_row(popup, static_cast<std::uint32_t>(std::min(out.selected, last)));
      widgets::set_keyboard_cues();
    } else if (const auto to = moved_by_keys(in, out.selected, last)) {
      out.selected = *to;
    } else if (const std::string typed = without_control_characters(widgets::typed_text(in));
               type_ahead_takes(state.get<TypeAheadRecord>(widgets::state_id("typed", base)), typed, ImGui::GetTime())) {
      const widgets::WidgetId typed_id = widgets::state_id("typed", base);
      std::optional<TypeAheadRecord> record = state.get<TypeAheadRecord>(typed_id);
      const TypeAheadSearch search = extend_type_ahead(record, typed, ImGui::GetTime());
      // The record is dereferenced here, so extend_type_ahead must leave it filled. It is saved
      // even when nothing matches, so the next letter continues the same search.
      state.set(typed_id, *record);
      const std::optional<std::size_t> current =
          out.selected < items.size() ? std::optional<std::size_t>(out.selected) : std::nullopt;
      if (const auto found = find_by_prefix(items.size(), [&](std::size_t i) { return items[i]; }, current, search)) {
        out.selected = *found;
      }
    }
  }

  // The order of the tests is the precedence: an open box that is being held down looks pressed,
  // and an open one under the pointer looks open rather than hot.
  const ComboState face = !enabled           ? ComboState::disabled
                          : held && hovered  ? ComboState::pressed
                          : open             ? ComboState::open
                          : hovered          ? ComboState::hot
                                             : ComboState::normal;
  const paint::Painter p{window->DrawList, ImGui::GetIO().DisplayFramebufferScale.x};
  // Fixed here for the paint, the tooltip and the node, although out.selected may still change
  // below.
  const std::string caption = out.selected < items.size() ? items[out.selected] : std::string();
  if (visible) {
    paint_combo_face(p, r, face, scale);
    // The caption 5 from the start, cut to the box less 24 for the chevron.
    const float room = (r.max_x - r.min_x) - 24 * scale;
    const std::string shown = tp.width(caption) > room ? text::elide_to_width(tp.measure(), caption, room) : caption;
    const palette::Colour colour = theme::current_palette()[enabled ? Role::text : Role::text_disabled];
    widgets::MirrorScope plain(0, 0, false);
    const float x = rtl ? r.max_x - 5 * scale - tp.width(shown) : r.min_x + 5 * scale;
    const text::Rect painted = tp.paint(window->DrawList, std::round(x), r.min_y + 12 * scale, shown, colour, rtl, false);
    if (shown != caption && !open) {
      paint::hover_full_text(RectF{painted.left, painted.top, painted.right, painted.bottom},
                             paint::full_text_id({"combo-light-label", salt}), caption);
    }
  }
  // The node for the box: not drawn when scrolled out of view, but still there for the driver.
  ImGui::SetLastItemData(id, ImGuiItemFlags_None, ImGuiItemStatusFlags_None, bb);
  combo_access_info(id, logical, caption, enabled, open);
  if (widgets::NodeTable* table = widgets::current_nodes()) {
    if (widgets::Node* node = table->recorded(id)) node->focused = focused;
  }

  if (enabled) {
    // When both are asked in one frame, collapse wins because it is applied last.
    const ComboRequests asked = combo_access_requests(id);
    if (asked.expand) open = true;
    if (asked.collapse) open = false;
    if (asked.set_value) {
      for (std::size_t i = 0; i < items.size(); ++i) {
        // The first match wins, so of two equal captions the earlier is chosen. The index check
        // lets english be empty or shorter than items, and a value that matches nothing leaves the
        // selection alone.
        if (items[i] == *asked.set_value || (i < english.size() && english[i] == *asked.set_value)) {
          out.selected = i;
          break;
        }
      }
    }
  }

  if (visible) {
    paint_chevron(p, rtl ? r.min_x + 5 * scale : r.max_x - 13 * scale, r.min_y + 8 * scale, enabled, scale);
    if (focused) {
      const float radius = std::round(theme::current_theme().sizes[theme::Size::radius] * scale);
      // Drawn after the face and caption, 3 units inside the box, so the mark lies on top of them.
      paint::focus_rect(p, RectF{r.min_x + 3 * scale, r.min_y + 3 * scale, r.max_x - 3 * scale, r.max_y - 3 * scale},
                        radius, widgets::update_keyboard_in_use(window->RootWindow->ID));
    }
  }

  if (open) {
    std::vector<chrome::MenuRow> rows;
    rows.reserve(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
      // Each row carries its index, which comes back as the picked value below.
      rows.push_back({chrome::RowKind::item, true, i == out.selected, text::caption_from_name(items[i]), i, {}});
    }
    // The list hangs from the lower corner at the box's start: the left one, or the right one when
    // right to left.
    const chrome::PopupOutcome shown = chrome::combo_popup_menu(popup, rtl ? r.max_x : r.min_x, r.max_y, rows);
    if (shown.picked()) out.selected = static_cast<std::size_t>(shown.value);
    if (!shown.open()) {
      open = false;
      // However the list was closed, the focus returns to the box so that arrows and typing work
      // there again.
      ImGui::SetFocusID(id, window);
    }
    // Enter belongs to the list while it is shown, not to the dialog's default button.
    widgets::key_pressed(in, Key::enter);
  }
  state.set(base, open);
  // Compared with the selection passed in, so a choice that ends where it began reports no change.
  out.changed = out.selected != selected;
  return out;
}

}  // namespace winui
