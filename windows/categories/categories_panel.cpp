#include "windows/categories/categories_panel.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "app/queues/queue_marks.h"
#include "settings/settings.h"
#include "texts/ui_language.h"
#include "ui/menu/popup_menu.h"
#include "ui/text/ui_translation.h"
#include "ui/widgets/frame_input.h"
#include "ui/widgets/item_add.h"
#include "ui/widgets/mirror.h"
#include "ui/widgets/ui_state.h"
#include "windows/categories/categories_tree.h"
#include "windows/categories/node_commands.h"
#include "windows/categories/node_menus.h"
#include "windows/categories/panel_nodes.h"

namespace categories {
namespace {

using chrome::CategoryPanelResult;
using ResultKind = CategoryPanelResult::Kind;
using widgets::Key;

// The open context menu of a node, kept in the window's UI state until chosen or dismissed.
struct NodePopup {
  MenuNode node;
  float x = 0, y = 0;  // window points, as painted
  std::uint64_t serial = 0;
};

widgets::WidgetId focus_key() { return widgets::state_id("tree-focused"); }
widgets::WidgetId popup_key() { return widgets::state_id("categories-popup"); }
widgets::WidgetId serial_key() { return widgets::state_id("popup-serial"); }
widgets::WidgetId splitter_key() { return widgets::state_id("cat-splitter-drag"); }

// 60 % of the window, worked out in double so that a whole percentage stays whole; at least 100.
float widest_panel(float window_width) {
  return std::max(static_cast<float>(0.6 * static_cast<double>(window_width)), 100.0f);
}

bool right_to_left() { return i18n::catalogue().is_rtl(i18n::current_language()); }

void toggle_slot(app::App& app, std::uint8_t slot) {
  bool* flags[] = {&app.branch_all, &app.branch_unfinished, &app.branch_finished, &app.branch_queues};
  if (slot >= 1 && slot <= 4) *flags[slot - 1] = !*flags[slot - 1];
}

// A plain key press of this frame, taken out of the input.
bool take_key(widgets::FrameInput& in, Key key, bool allow_shift = false) {
  for (widgets::KeyPress& press : in.presses) {
    if (press.consumed || press.key != key || press.mods.alt || press.mods.ctrl || press.mods.command) continue;
    if (press.mods.shift && !allow_shift) continue;
    press.consumed = true;
    return true;
  }
  return false;
}

// The tree's keys while it has the focus: the rows with a view are walked, the expander of the
// current row follows Left and Right (swapped in a right-to-left UI).
CategoryPanelResult tree_keys(const std::vector<PanelNode>& nodes, const settings::View& view, bool rtl) {
  CategoryPanelResult out;
  if (nodes.empty()) return out;
  widgets::FrameInput& in = widgets::current_input();
  const auto current_it = std::ranges::find_if(nodes, [&](const PanelNode& n) { return n.view && *n.view == view; });
  const std::size_t current = current_it == nodes.end() ? 0 : static_cast<std::size_t>(current_it - nodes.begin());
  // The first row with a view from `from` on, walking by `step` (+1 or -1).
  const auto walk = [&](std::ptrdiff_t from, std::ptrdiff_t step) {
    for (std::ptrdiff_t i = from; i >= 0 && i < static_cast<std::ptrdiff_t>(nodes.size()); i += step) {
      if (nodes[static_cast<std::size_t>(i)].view) {
        out = {ResultKind::select, static_cast<std::size_t>(i)};
        return;
      }
    }
  };
  const auto at = static_cast<std::ptrdiff_t>(current);
  const auto last = static_cast<std::ptrdiff_t>(nodes.size()) - 1;
  if (take_key(in, Key::down)) {
    walk(at + 1, 1);
  } else if (take_key(in, Key::up)) {
    walk(at - 1, -1);
  } else if (take_key(in, Key::home)) {
    walk(0, 1);
  } else if (take_key(in, Key::end)) {
    walk(last, -1);
  } else {
    const chrome::Expander e = nodes[current].row.expander;
    const Key opens = rtl ? Key::left : Key::right, closes = rtl ? Key::right : Key::left;
    if (e == chrome::Expander::collapsed && take_key(in, opens)) out = {ResultKind::toggle, current};
    if (e == chrome::Expander::expanded && take_key(in, closes)) out = {ResultKind::toggle, current};
  }
  return out;
}

// The splitter right of the panel: dragging sets the width, the end of a drag saves it.
void splitter(app::App& app, const PanelFrame& f, float width, bool rtl) {
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  const float s = f.scale;
  widgets::MirrorScope mirror(0, f.width * s, rtl);
  const widgets::RectF r = widgets::mirror_rect({(6 + width) * s, (f.top + 90) * s, (10 + width) * s, (f.bottom - 27) * s});
  const ImRect bb(ImVec2(r.min_x, r.min_y), ImVec2(r.max_x, r.max_y));
  const ImGuiID id = ImGui::GetID("cat-splitter");
  if (!widgets::item_add(bb, id, nullptr, ImGuiItemFlags_NoTabStop | ImGuiItemFlags_NoNav) || !window) return;
  bool hovered = false, held = false;
  ImGui::ButtonBehavior(bb, id, &hovered, &held, ImGuiButtonFlags_NoNavFocus);
  if (hovered || held) ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeEW);
  widgets::UiState& ui = widgets::ui_state();
  const bool was_held = ui.get_or(splitter_key(), false);
  if (held) {
    const float pointer = ImGui::GetIO().MousePos.x / s;
    const float from_start = rtl ? f.width - pointer : pointer;
    app.settings.categories_width =
        static_cast<std::uint32_t>(std::clamp(std::round(from_start - 8), 100.0f, widest_panel(f.width)));
  } else if (was_held) {
    app.dirty = true;
  }
  ui.set(splitter_key(), held);
}

std::vector<chrome::MenuRow> menu_rows(const MenuNode& node) {
  std::vector<chrome::MenuRow> rows;
  for (const NodeMenuEntry& entry : node_menu(node)) {
    if (!entry.command) {
      rows.push_back(chrome::MenuRow::separator());
      continue;
    }
    // Looked up as the main window's menus look up theirs: "Properties" is a menu's word there.
    const std::string text(i18n::catalogue().translate_in_context(i18n::current_language(), "menu", entry.menu_text));
    rows.push_back({chrome::RowKind::item, entry.enabled, false, text,
                    static_cast<std::uint64_t>(*entry.command), {}});
  }
  return rows;
}

// The node's menu while it is open: shown every frame; a chosen entry becomes the frame's command.
void node_popup(const PanelFrame& f, bool rtl, app::ChosenAction& chosen) {
  widgets::UiState& ui = widgets::ui_state();
  const auto popup = ui.get<NodePopup>(popup_key());
  if (!popup) return;
  widgets::MirrorScope mirror(0, f.width * f.scale, rtl);
  const std::vector<chrome::MenuRow> rows = menu_rows(popup->node);
  const chrome::PopupOutcome outcome = chrome::context_popup_menu(fmt::format("popup-{}", popup->serial),
                                                                  popup->x * f.scale, popup->y * f.scale, rows);
  if (outcome.open()) return;
  ui.remove<NodePopup>(popup_key());
  if (outcome.picked()) chosen.choose(node_action(static_cast<NodeCommand>(outcome.value), popup->node));
}

void open_popup(app::App& app, const PanelNode& node, float x, float y) {
  widgets::UiState& ui = widgets::ui_state();
  const std::uint64_t serial = ui.get_or<std::uint64_t>(serial_key(), 0) + 1;
  ui.set(serial_key(), serial);
  MenuNode target{.view = node.view};
  if (node.view && node.view->kind == settings::View::Kind::queue && node.view->queue < app.queues.size())
    target.queue_running = app::queue_running(app, static_cast<std::size_t>(node.view->queue));
  ui.set(popup_key(), NodePopup{target, x, y, serial});
}

void apply(app::App& app, const std::vector<PanelNode>& nodes, const CategoryPanelResult& r) {
  if (r.kind == ResultKind::nothing) return;
  widgets::ui_state().set(focus_key(), true);
  if (r.kind == ResultKind::close) {
    app.show_categories = false;
    return;
  }
  if (r.row >= nodes.size()) return;
  const PanelNode& node = nodes[r.row];
  switch (r.kind) {
    case ResultKind::select:
      if (node.view) app.view = *node.view;
      else toggle_slot(app, node.slot);
      break;
    case ResultKind::toggle: toggle_slot(app, node.slot); break;
    case ResultKind::context_menu:
      if (node.view || node.slot == 4) open_popup(app, node, r.x, r.y);
      break;
    default: break;
  }
}

}  // namespace

std::uint32_t shown_width_setting(std::uint32_t setting, std::size_t downloads, const text::TextMeasure& m, float scale) {
  static const std::uint32_t kDefault = settings::Settings{}.categories_width;
  if (setting != kDefault) return setting;
  // A first row's name has the room from its label's start to the tree's edge but its count and
  // the gap before it: 55 points of the panel's width are icons, lines and margins.
  const float count = m.width(chrome::count_label(downloads)) / scale;
  float widest = 0;
  for (const char* root : {"All Downloads", "Unfinished", "Finished", "Queues"})
    widest = std::max(widest, m.width(text::translate(root)) / scale);
  return std::max(setting, static_cast<std::uint32_t>(std::ceil(widest + 5 + count + 55 + 1)));
}

float panel_width(std::uint32_t setting, float window_width) {
  return std::min(widest_panel(window_width), std::max(100.0f, static_cast<float>(setting)));
}

void categories_panel(app::App& app, text::TextPainter& tp, const PanelFrame& f, app::ChosenAction& chosen) {
  const bool rtl = right_to_left();
  if (!app.show_categories) {
    // A hidden panel hands the keyboard back to the list.
    widgets::ui_state().set(focus_key(), false);
    return;
  }
  const float width =
      panel_width(shown_width_setting(app.settings.categories_width, app.items.size(), tp.measure(), f.scale), f.width);
  const std::vector<PanelNode> nodes = panel_nodes(app);
  widgets::UiState& ui = widgets::ui_state();
  const bool popup_open = ui.get<NodePopup>(popup_key()).has_value();

  splitter(app, f, width, rtl);

  // Tab moves the keyboard focus into the tree and out again while no other control holds it.
  bool focused = ui.get_or(focus_key(), false);
  ImGuiContext* ctx = ImGui::GetCurrentContext();
  // Keys that a control with the keyboard focus wanted are taken out of the input already; an
  // edit box that takes text keeps its keys too.
  const bool free_keyboard = !popup_open && ctx && !ImGui::GetIO().WantTextInput;
  if (free_keyboard && take_key(widgets::current_input(), Key::tab, true)) {
    focused = !focused;
    widgets::set_keyboard_cues();
    ui.set(focus_key(), focused);
  }
  const CategoryPanelResult keys =
      focused && free_keyboard ? tree_keys(nodes, app.view, rtl) : CategoryPanelResult{};

  const std::vector<chrome::CategoryTreeRow> rows = tree_rows(nodes);
  const chrome::PanelEdges edges{0, f.top, f.bottom - 22, 6 + width};
  CategoryPanelResult result =
      chrome::categories_tree(tp, {f.scale, f.width, rtl}, edges, rows, focused);
  if (result.kind == ResultKind::nothing) result = keys;
  apply(app, nodes, result);
  node_popup(f, rtl, chosen);
}

}  // namespace categories
