#include "ui/controls/history_combo.h"

#include <imgui.h>
#include <imgui_internal.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fmt/format.h>

#include "ui/controls/combo_box.h"
#include "ui/controls/frame_focus.h"
#include "ui/menu/menu_row.h"
#include "ui/menu/popup_menu.h"
#include "ui/paint/primitives.h"
#include "ui/text/caption.h"
#include "ui/theme/current_theme.h"
#include "ui/widgets/item_add.h"
#include "ui/widgets/keyboard.h"
#include "ui/widgets/ui_state.h"
#include "ui/window/window_shell.h"
#include "ui/window/zoom.h"

namespace winui {
namespace {

using theme::Role;
using widgets::RectF;

constexpr std::size_t kHistoryHead = 36, kHistoryTail = 35;

long long whole_point(float v) {
  if (std::isnan(v)) return 0;
  return static_cast<long long>(std::clamp(v, -2147483648.0f, 2147483647.0f));
}

// The arrow area at the box's end: 19 wide, 1 inside the box's edges (logical).
RectF arrow_area(const RectF& box, float s) { return {box.max_x - 20 * s, box.min_y + 1 * s, box.max_x - 1 * s, box.max_y - 1 * s}; }

}  // namespace

std::vector<std::string> history_rows(std::span<const std::string> entries) {
  std::vector<std::string> rows;
  for (std::size_t i = 0; i < entries.size() && i < kHistoryRows; ++i) {
    const icu::UnicodeString u = icu::UnicodeString::fromUTF8(entries[i]);
    const std::int32_t count = u.countChar32();
    std::string shown;
    if (count <= static_cast<std::int32_t>(kHistoryEntryWhole)) {
      shown = entries[i];
    } else {
      const std::int32_t head_end = u.moveIndex32(0, static_cast<std::int32_t>(kHistoryHead));
      const std::int32_t tail_start = u.moveIndex32(u.length(), -static_cast<std::int32_t>(kHistoryTail));
      std::string head, tail;
      u.tempSubString(0, head_end).toUTF8String(head);
      u.tempSubString(tail_start).toUTF8String(tail);
      shown = head + "\u2026" + tail;
    }
    rows.push_back(text::caption_from_name(shown));
  }
  return rows;
}

EditResponse combo_edit_box(const RectF& rect, std::string& text) {
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  if (!window) return {};
  const float s = window::zoom_factor();
  const RectF painted = widgets::mirror_rect(rect);
  const paint::Painter p{window->DrawList, ImGui::GetIO().DisplayFramebufferScale.x};
  widgets::UiState& ui = widgets::ui_state();
  const widgets::WidgetId focus_key =
      widgets::state_id(fmt::format("combo-edit-focus:{}:{}", whole_point(rect.min_x), whole_point(rect.min_y)),
                        static_cast<std::uint64_t>(window->RootWindow->ID));
  const bool had_focus = ui.get_or<bool>(focus_key, false);
  paint::sunken_frame(p, painted, paint::FieldState::normal);
  // The focus mark first, so that the chevron and the text come on top of it.
  if (had_focus) frame_focus(p, rect);
  paint_combo_edit_chevron(p, painted, widgets::in_mirror_span(), s);
  const RectF area{rect.min_x + 3 * s, rect.min_y, rect.max_x - 20 * s, rect.max_y};
  const EditResponse out = edit_core(area, text, true, false, 2, theme::current_palette()[Role::text], 0);
  if (out.focused != had_focus) {
    ui.set<bool>(focus_key, out.focused);
    window::repaint_after(std::chrono::milliseconds(0));
  }
  return out;
}

ArrowResponse combo_arrow_button(const RectF& rect, std::string_view salt, bool open) {
  ArrowResponse out;
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  if (!window) return out;
  const float s = window::zoom_factor();
  const RectF box = widgets::mirror_rect(rect);
  const RectF area = widgets::mirror_rect(arrow_area(rect, s));
  const std::string key = fmt::format("combo-arrow:{}", salt);
  const ImGuiID id = window->GetID(key.c_str());
  const ImRect bb(ImVec2(area.min_x, area.min_y), ImVec2(area.max_x, area.max_y));
  ImGui::ItemSize(bb);
  bool held = false;
  if (widgets::item_add(bb, id, nullptr, ImGuiItemFlags_NoNav)) {
    out.clicked = ImGui::ButtonBehavior(bb, id, &out.hovered, &held);
  }
  out.clicked = swallow_dismissing_click(out.clicked, area);
  const theme::ThemePalette& pal = theme::current_palette();
  std::optional<palette::Colour> fill;
  if ((held && out.hovered) || open) {
    fill = pal[Role::combo_arrow_pressed];
  } else if (out.hovered) {
    fill = pal[Role::combo_arrow_hot];
  }
  if (fill) {
    const float radius = std::clamp(std::round(theme::current_theme().sizes[theme::Size::radius_part] * s), 0.0f, 255.0f);
    const RectF snapped = widgets::snap_rect(area, ImGui::GetIO().DisplayFramebufferScale.x);
    window->DrawList->AddRectFilled(ImVec2(snapped.min_x, snapped.min_y), ImVec2(snapped.max_x, snapped.max_y),
                                    palette::straight_rgba(*fill), radius);
    const paint::Painter p{window->DrawList, ImGui::GetIO().DisplayFramebufferScale.x};
    paint_combo_edit_chevron(p, box, widgets::in_mirror_span(), s);
  }
  return out;
}

std::pair<bool, std::size_t> history_keys(const EditResponse& edit, std::size_t count, std::optional<std::size_t> current) {
  if (!edit.focused || count == 0) return {false, current.value_or(0)};
  widgets::FrameInput& in = widgets::current_input();
  if (widgets::key_pressed(in, widgets::Key::down)) return {true, current ? std::min(*current + 1, count - 1) : 0};
  if (widgets::key_pressed(in, widgets::Key::up)) return {true, current ? (*current == 0 ? 0 : *current - 1) : 0};
  return {false, current.value_or(0)};
}

std::pair<bool, std::size_t> history_popup(std::string_view history_salt, const RectF& rect,
                                           std::span<const std::string> entries, std::string_view placeholder, bool& open) {
  if (!open) return {false, 0};
  std::vector<chrome::MenuRow> rows;
  for (const std::string& label : history_rows(entries)) {
    // Addresses and folders: left to right in every UI.
    rows.push_back({chrome::RowKind::item, true, false, label, rows.size(), {}, {}, true});
  }
  if (rows.empty()) rows.push_back({chrome::RowKind::item, false, false, text::caption_from_name(placeholder), 0, {}});
  const RectF painted = widgets::mirror_rect(rect);
  const float x = widgets::in_mirror_span() ? painted.max_x : painted.min_x;
  const chrome::PopupOutcome shown = chrome::combo_popup_menu(fmt::format("drop-{}", history_salt), x, painted.max_y, rows);
  if (shown.open()) return {false, 0};
  open = false;
  if (shown.picked() && !entries.empty()) return {true, static_cast<std::size_t>(shown.value)};
  return {false, 0};
}

}  // namespace winui
