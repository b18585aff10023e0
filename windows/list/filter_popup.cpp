/*
 * Draws the open column filter as an ImGui window over the list and edits the App's filter for
 * that column in place, with no separate apply step. Whether the column has fixed values decides
 * both the popup's height and which of two bodies runs. The body works on a copy of the pass aimed
 * at the popup's own draw list, and its output is copied back. Reasons to close are gathered along
 * the way and acted on only after the popup is drawn.
 */
#include "windows/list/filter_popup.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>

#include <fmt/format.h>

#include "app/list/column_filters.h"
#include "texts/ui_language.h"
#include "i18n/placeholders.h"
#include "ui/controls/button.h"
#include "ui/controls/check_box.h"
#include "ui/controls/edit_box.h"
#include "ui/theme/current_theme.h"
#include "ui/widgets/frame_input.h"
#include "ui/widgets/keyboard.h"

namespace list {
namespace {

using app::ColumnFilter;
using theme::Role;
constexpr float kWidth = 230;

// A line whose baseline lies at (x, y) points from the popup's corner `o`.
void label(const ListPass& pass, ImVec2 o, float x, float y, std::string_view line) {
  pass.tp.paint(pass.p.list, o.x + x * pass.s, o.y + (y - 1) * pass.s, line, theme::current_palette()[Role::text], pass.rtl,
                false);
}

bool pressed_outside(const ListPass& pass, float x, float y, float height) {
  if (!ImGui::IsMouseClicked(ImGuiMouseButton_Left) && !ImGui::IsMouseClicked(ImGuiMouseButton_Right)) return false;
  const float px = pass.pointer_x(), py = pass.pointer_y();
  if (px >= x && px < x + kWidth && py >= y && py < y + height) return false;
  // A press on the funnel above it toggles the popup itself.
  const bool on_header = py >= pass.top && py < pass.top + pass.header_h && std::abs(px - x) <= 24;
  // Without this exception a press on the funnel would close the popup here as well as toggle it
  // there.
  return !on_header;
}

// The body of a fixed-value column; true when it asks to close.
bool show_body(ListPass& pass, std::size_t column, float height) {
  const std::span<const std::string_view> values = app::filter_values(column);
  ColumnFilter& filter = pass.app.column_filters[column];
  // The boxes are rebuilt from the filter each frame. Without a show filter they start all
  // checked, so clearing one box leaves the others in the filter.
  std::vector<std::string> working;
  if (filter.kind == ColumnFilter::Kind::show) working = filter.values;
  else working.assign(values.begin(), values.end());
  const float s = pass.s;
  const ImVec2 o = ImGui::GetWindowPos();
  label(pass, o, 10, 20, i18n::tr("Show"));
  for (std::size_t i = 0; i < values.size(); ++i) {
    bool on = std::ranges::find(working, values[i]) != working.end();
    const bool was = on;
    (void)winui::check_box(pass.tp, o.x + 12 * s, o.y + (28 + 18 * static_cast<float>(i)) * s, on, values[i], true,
                           o.x + (kWidth - 6) * s);
    if (on != was) {
      if (on) working.emplace_back(values[i]);
      else std::erase(working, std::string(values[i]));
    }
  }
  // In the column's value order; all values mean no filter.
  std::vector<std::string> kept;
  for (const std::string_view v : values)
    if (std::ranges::find(working, v) != working.end()) kept.emplace_back(v);
  // With three values, clearing one keeps two and makes a show filter; checking it again keeps
  // three and removes the filter. Clearing all three leaves a show filter with an empty list,
  // which is not the same as no filter: the boxes stay clear on the next frame.
  filter = kept.size() < values.size() ? ColumnFilter{.kind = ColumnFilter::Kind::show, .values = kept} : ColumnFilter{};
  const std::string all(i18n::tr("Show all"));
  // The upper bound ends the button at 132 points at most, 8 short of Close at 140, however long
  // the translation.
  const float w = std::clamp(pass.tp.width(all) / s + 16, 90.0f, 122.0f);
  // Handled after the boxes have written the filter, or their result would overwrite the reset.
  if (winui::button_caption(pass.tp, {o.x + 10 * s, o.y + (height - 28) * s, o.x + (10 + w) * s, o.y + (height - 7) * s},
                            "Show all", winui::ButtonKind::normal, s)
          .clicked)
    filter = {};
  return winui::button_caption(pass.tp, {o.x + 140 * s, o.y + (height - 28) * s, o.x + 220 * s, o.y + (height - 7) * s},
                               "Close", winui::ButtonKind::default_button, s)
      .clicked;
}

// The body of a "contains" column; true when it asks to close.
bool contains_body(ListPass& pass, std::size_t column, float height) {
  ColumnFilter& filter = pass.app.column_filters[column];
  const float s = pass.s;
  const ImVec2 o = ImGui::GetWindowPos();
  const std::string title = intl::fill_placeholders(i18n::tr("{column} contains"), {{"column", column_header(column)}});
  label(pass, o, 10, 20, title);
  std::string text = filter.kind == ColumnFilter::Kind::contains ? filter.text : std::string{};
  const winui::EditResponse edit =
      winui::edit_box_leading({o.x + 10 * s, o.y + 28 * s, o.x + 220 * s, o.y + 49 * s}, text, true, false);
  // The box takes the keyboard while no other control of the popup has it. Not while a pointer
  // button is down: the press belongs to the control under it, which a box holding the keyboard
  // would keep from sensing the pointer.
  const ImGuiContext& g = *ImGui::GetCurrentContext();
  const bool other_focused = g.NavWindow == ImGui::GetCurrentWindow() && g.NavId != 0 && g.NavId != edit.id;
  const auto take_keyboard = [&] {
    ImGui::SetActiveID(edit.id, ImGui::GetCurrentWindow());
    ImGui::SetFocusID(edit.id, ImGui::GetCurrentWindow());
  };
  if (!edit.focused && g.ActiveId == 0 && !ImGui::IsAnyMouseDown() && !other_focused) take_keyboard();
  // An emptied box removes the filter rather than leaving one that contains an empty text.
  if (edit.changed) filter = text.empty() ? ColumnFilter{} : ColumnFilter{.kind = ColumnFilter::Kind::contains, .text = text};
  if (winui::button_caption(pass.tp, {o.x + 10 * s, o.y + (height - 30) * s, o.x + 100 * s, o.y + (height - 9) * s},
                            "Clear", winui::ButtonKind::normal, s)
          .clicked) {
    // The keyboard is taken directly here because the test above refuses it while another control,
    // such as this button, has the focus.
    filter = {};
    // Emptied, the box is typed into again.
    take_keyboard();
  }
  const bool close = winui::button_caption(pass.tp, {o.x + 140 * s, o.y + (height - 30) * s, o.x + 220 * s, o.y + (height - 9) * s},
                                           "Close", winui::ButtonKind::default_button, s)
                         .clicked;
  return close || widgets::key_pressed(widgets::current_input(), widgets::Key::enter);
}

}  // namespace

float filter_popup_height(std::size_t column) {
  const std::size_t values = app::filter_values(column).size();
  // These heights must follow the bodies' layout. Three values give 112: rows start at 28, 46 and
  // 64, the last ends at 82, and the buttons begin at 84. The 92 of a text filter puts its buttons
  // at 62, below the box that ends at 49.
  return values ? static_cast<float>(values) * 18 + 58 : 92;
}

void filter_popup(ListPass& pass) {
  ListState& st = pass.state;
  if (!st.filter_popup) return;
  const FilterPopup popup = *st.filter_popup;
  const float height = filter_popup_height(popup.column);
  // The popup stays where it was opened, so a sideways scroll would part it from its column.
  // Closing is only noted here; the popup is still drawn and its controls still work this frame.
  bool close = pressed_outside(pass, popup.x, popup.y, height) || st.view.scroll_x != st.popup_scroll_x;
  const widgets::RectF r = pass.placed(popup.x, popup.y, popup.x + kWidth, popup.y + height);
  const ImVec2 base = ImGui::GetWindowPos();
  // The placed rectangle is relative to the list's window, while ImGui wants a screen position.
  ImGui::SetNextWindowPos(ImVec2(base.x + r.min_x, base.y + r.min_y));
  ImGui::SetNextWindowSize(ImVec2(r.max_x - r.min_x, r.max_y - r.min_y));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0);
  const std::string name = fmt::format("##list-filter-{}", popup.column);
  // ImGui needs the matching End whatever Begin returns, so its result is not used. The column in
  // the name gives each filter a window, and so control ids, of its own.
  ImGui::Begin(name.c_str(), nullptr,
               ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                   ImGuiWindowFlags_NoFocusOnAppearing);
  // Repeated each frame, since the window does not take focus when it appears and could otherwise
  // end up behind the list's window.
  ImGui::BringWindowToDisplayFront(ImGui::GetCurrentWindow());
  {
    const theme::ThemePalette& pal = theme::current_palette();
    const ImVec2 o = ImGui::GetWindowPos(), size = ImGui::GetWindowSize();
    ImDrawList* list = ImGui::GetWindowDrawList();
    list->AddRectFilled(o, ImVec2(o.x + size.x, o.y + size.y), palette::straight_rgba(pal[Role::menu]));
    list->AddRect(o, ImVec2(o.x + size.x, o.y + size.y), palette::straight_rgba(pal[Role::menu_border]));
    // The popup's controls lay themselves out from the popup's left (mirrored in its own span).
    const widgets::MirrorScope mirror(o.x, o.x + size.x, pass.rtl);
    // Only the draw list differs in the copy. The output has to be copied back below, or whatever
    // the body asked for would be lost with it.
    ListPass inner = pass;
    inner.p.list = list;
    const bool asked = app::filter_values(popup.column).empty() ? contains_body(inner, popup.column, height)
                                                                 : show_body(inner, popup.column, height);
    pass.out = inner.out;
    close = close || asked;
  }
  ImGui::End();
  ImGui::PopStyleVar(2);
  // Escape closes it as its Close button does, the filter kept.
  if (widgets::key_pressed(widgets::current_input(), widgets::Key::escape)) close = true;
  // The list reads its keys earlier in the frame and ignores them while a popup is open, so the
  // Enter or Escape that closes this one does not also act on a row.
  if (close) st.filter_popup.reset();
}

}  // namespace list
