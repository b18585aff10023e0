#include "windows/list/download_list.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "app/list/column_defaults.h"
#include "app/list/list_ops.h"
#include "core/lower_case.h"
#include "texts/number_texts.h"
#include "texts/regional.h"
#include "texts/ui_language.h"
#include "ui/controls/scroll_bar.h"
#include "ui/theme/current_theme.h"
#include "ui/widgets/frame_input.h"
#include "ui/widgets/keyboard.h"
#include "ui/widgets/ui_state.h"
#include "ui/window/window_shell.h"
#include "windows/list/filter_popup.h"
#include "windows/list/list_header.h"
#include "windows/list/list_keys.h"
#include "windows/list/list_menus.h"
#include "windows/list/list_pass.h"
#include "windows/list/list_rows.h"

namespace list {
namespace {

using theme::Role;
using widgets::Key;
using Op = app::SelectionOp;
constexpr float kBar = 17;

void repaint_soon() { window::repaint_after(std::chrono::milliseconds(0)); }
// The categories tree's keyboard focus, which the panel keeps (windows/categories).
widgets::WidgetId tree_focus_key() { return widgets::state_id("tree-focused"); }

// The columns of a list whose layout was never changed, each wide enough for what the UI language
// writes in it: the states, sizes in bytes and the widest of each unit, the source badges (their
// text 20 points narrower than the column), times left, rates, the dates, and the headings.
ListView fitted_defaults(const text::TextPainter& tp, float zoom) {
  ListView view = default_columns();
  const auto widen = [&](std::size_t column, float margin, std::initializer_list<std::string_view> texts) {
    float widest = 0;
    for (const std::string_view t : texts) widest = std::max(widest, tp.width(t) / zoom);
    view.widths[column] = std::max(view.widths[column], std::ceil(widest + margin));
  };
  // Bytes in each plural form a language may give them; of each larger unit (their names differ in
  // width: the Arabic kilobyte is wider than its megabyte) the widest values, which have four
  // digits and a group separator where the language writes one: a unit goes on to 1,023.99 before
  // the next one starts; 99.99%.
  std::vector<std::string> sizes{i18n::format_size_spaced(1000), i18n::format_size_spaced(1021),
                                 i18n::format_size_spaced(1022), i18n::format_size_spaced(1023)};
  for (const double unit : {1024.0, 1024.0 * 1024, 1024.0 * 1024 * 1024})
    for (const double value : {1023.99, 1008.88})
      sizes.push_back(i18n::format_size_spaced(static_cast<std::uint64_t>(std::ceil(value * unit))));
  const std::string share = i18n::format_percent(0.9999, 2);
  for (const std::string& size : sizes) widen(2, 10, {size});
  widen(3, 10, {share, i18n::tr("Stopped"), i18n::tr("Waiting"), i18n::tr("Complete"), i18n::tr("Error")});
  widen(9, 21, {i18n::tr("Torrent"), i18n::tr("Web")});
  // The longest time left of a day's wait and the widest rates below and above a megabyte.
  widen(4, 10, {i18n::format_duration(3599), i18n::format_duration(86'340)});
  widen(5, 10, {i18n::format_speed(1'048'575), i18n::format_speed(999.999 * 1'048'576)});
  // A late time of a late day of the year, as wide as a date gets in most faces.
  const std::string date = i18n::display_date_time(regional::DateTime{{2028, 12, 28}, 23, 58, 58});
  widen(6, 12, {date, column_header(6)});
  widen(8, 12, {date, column_header(8)});
  // A heading keeps its whole caption beside the sort mark (25 points of the column are the
  // margins, the mark and the divider), so a sort never cuts it ("Sour..."); the queue column's
  // letter stays narrow.
  for (std::size_t c = 0; c < kColumns; ++c)
    if (c != 1) widen(c, 25, {column_header(c)});
  return view;
}

// The App's stored layout taken into the live view when it changed outside the list (a column
// command, the first frame); the scroll stays. The widths the user did not set follow the defaults
// of the UI language of the moment, every frame.
void take_layout(app::App& app, ListState& st, const text::TextPainter& tp, float zoom, const ListView& defaults) {
  if (!st.layout_taken || st.taken != app.columns) {
    const float scroll_x = st.view.scroll_x;
    // Reset columns also scrolls back to the start.
    const store::Layout reset_to = app::default_column_layout();
    const bool reset = st.layout_taken && app.columns && app.columns->order == reset_to.order &&
                       app.columns->widths == reset_to.widths && app.columns->visible == reset_to.visible;
    st.view = defaults;
    // Lists stored before the program told its widths from the user's hold the English fit of
    // the columns the user left alone: those are the program's too.
    std::array<float, kColumns> english{};
    if (app.columns) {
      const i18n::EnglishOnThisThread in_english;
      english = fitted_defaults(tp, zoom).widths;
    }
    apply_layout(st.view, app.columns, english);
    st.view.scroll_x = reset ? 0 : scroll_x;
    st.taken = app.columns;
    st.layout_taken = true;
  }
  for (std::size_t c = 0; c < kColumns; ++c)
    if (!st.view.chosen[c]) st.view.widths[c] = defaults.widths[c];
}

// The live view written back when the list changed it (widths, order, sort).
void give_layout(app::App& app, ListState& st, const ListView& defaults) {
  const store::Layout now = current_layout(st.view);
  if (app.columns && *app.columns == now) return;
  if (!app.columns && now == current_layout(defaults)) return;
  app.columns = now;
  st.taken = app.columns;
  app.dirty = true;
}

// The list's keys, read while nothing else holds the keyboard; with no row shown only the menu keys,
// which open the list's own menu.
void list_keys(ListPass& pass) {
  ListState& st = pass.state;
  const std::size_t n = pass.row_count();
  if (st.keys_blocked || ImGui::GetIO().WantTextInput) return;
  widgets::FrameInput& in = widgets::current_input();
  // A search paused for longer than its time is over: Space selects again.
  if (ImGui::GetTime() - st.find.time > kFindPause) st.find.text.clear();
  for (widgets::KeyPress& press : in.presses) {
    if (press.consumed) continue;
    const widgets::Mods m = press.mods;
    const bool menu_key = press.key == Key::menu || (press.key == Key::f10 && m.shift && !m.alt && !m.ctrl);
    if (n == 0 && !menu_key) continue;
    if (press.key == Key::a && m.ctrl && !m.alt && !m.shift) {
      press.consumed = true;
      pass.out.selection = Op{.kind = Op::Kind::select_all};
      take_keyboard(st);
      continue;
    }
    if (!st.focused) continue;
    const RowsInView view{.first = pass.first_row(),
                          .page = static_cast<std::size_t>(std::max(
                              1.0f, std::floor((pass.body_bottom - pass.body_top - pass.row_h) / pass.row_h) + 1)),
                          .count = n};
    if (!m.alt) {
      if (const auto to = key_target(press.key, pass.cursor, view)) {
        press.consumed = true;
        pass.out.selection = m.shift  ? Op{.kind = Op::Kind::range, .row = *to, .keep = m.ctrl}
                             : m.ctrl ? Op{.kind = Op::Kind::focus, .row = *to}
                                      : Op{.kind = Op::Kind::click, .row = *to};
        st.scroll_to = *to;
        st.find.text.clear();
        pass.cursor = *to;
        continue;
      }
    }
    if (press.key == Key::enter && pass.cursor) {
      if (!m.alt && !m.ctrl && !m.shift) {
        press.consumed = true;
        pass.out.open_row = *pass.cursor;
      } else if (m.alt && !m.ctrl && !m.shift) {
        press.consumed = true;
        pass.out.properties_row = *pass.cursor;
      }
    } else if (menu_key) {
      press.consumed = true;
      pass.out.context_menu = true;
      if (n != 0) pass.out.menu_row = pass.cursor;
      const float y = pass.out.menu_row ? pass.body_top + static_cast<float>(*pass.cursor + 1) * pass.row_h - pass.snapped_scroll_y()
                                  : pass.body_top + 4;
      const widgets::RectF at =
          pass.placed(pass.left + 20, std::clamp(y, pass.body_top, pass.body_bottom), pass.left + 21, pass.body_bottom);
      pass.out.menu_x = at.min_x;
      pass.out.menu_y = at.min_y;
    } else if (press.key == Key::space && pass.cursor && st.find.text.empty() && !m.alt) {
      press.consumed = true;
      pass.out.selection = m.ctrl    ? Op{.kind = Op::Kind::toggle, .row = *pass.cursor}
                           : m.shift ? Op{.kind = Op::Kind::range, .row = *pass.cursor, .keep = false}
                                     : Op{.kind = Op::Kind::click, .row = *pass.cursor};
    }
  }
  if (!st.focused || n == 0) return;
  // Typed text: the space of the selection keys was taken above and arrives as text as well.
  std::string typed;
  for (const std::string& t : in.text) typed += t;
  if (typed.empty()) return;
  in.text.clear();
  const app::App& app = pass.app;
  const auto found = type_to_find(st.find, typed, ImGui::GetTime(), pass.cursor, n, [&](std::size_t row) {
    return utf8::to_lower(st.rows.entry(app, row).item.file_name);
  });
  if (found) {
    pass.out.selection = Op{.kind = Op::Kind::click, .row = *found};
    st.scroll_to = *found;
  }
}

// The scroll bars, with the corner between them.
void scroll_bars(ListPass& pass) {
  ListState& st = pass.state;
  const float s = pass.s;
  const std::size_t n = pass.row_count();
  if (pass.vbar) {
    float first = std::round(st.scroll_y / pass.row_h);
    if (winui::scroll_bar(ImGui::GetID("list-vbar"), pass.placed(pass.view_right, pass.body_top, pass.right, pass.body_bottom),
                          true, static_cast<float>(n), static_cast<float>(pass.page_rows), 1, first, s)) {
      st.scroll_y = std::round(first) * pass.row_h;
      repaint_soon();
    }
  }
  if (pass.hbar) {
    float x = st.view.scroll_x;
    if (winui::scroll_bar(ImGui::GetID("list-hbar"), pass.placed(pass.left, pass.body_bottom, pass.view_right, pass.bottom),
                          false, total_width(st.view), pass.view_right - pass.left, 15, x, s)) {
      st.view.scroll_x = std::round(x);
      repaint_soon();
    }
    if (pass.vbar)
      pass.fill(pass.view_right, pass.body_bottom, pass.right, pass.bottom, theme::current_palette()[Role::scroll_corner]);
  }
}

// What the frame asked for, applied to the App and the list's menus.
void apply_output(ListPass& pass, app::ChosenAction& chosen) {
  app::App& app = pass.app;
  ListState& st = pass.state;
  const ListOutput& out = pass.out;
  const std::vector<std::uint64_t>& ids = st.rows.ids();
  if (out.selection) app::apply_selection(app, *out.selection, ids, st.drag_base);
  if (out.open_row && *out.open_row < ids.size()) {
    // A double click on a finished download shows its properties unless the setting says open;
    // Enter always opens.
    const std::uint64_t id = ids[*out.open_row];
    const app::ListEntry* entry = app::find_entry(app, id);
    const bool complete = entry && entry->item.status == store::DownloadStatus::complete;
    if (out.double_click && complete && !app.settings.double_click_open) app::open_properties(app, id);
    else app::open_download(app, id);
  }
  if (out.properties_row && *out.properties_row < ids.size()) app::open_properties(app, ids[*out.properties_row]);
  if (out.context_menu && out.menu_row && *out.menu_row < ids.size()) {
    st.menu = OpenMenu{OpenMenu::Kind::row, ids[*out.menu_row], out.menu_x, out.menu_y,
                       fmt::format("list-row-menu-{}", ++st.menu_serial)};
  }
  if (out.context_menu && !out.menu_row) {
    st.menu = OpenMenu{OpenMenu::Kind::space, 0, out.menu_x, out.menu_y, fmt::format("list-menu-{}", ++st.menu_serial)};
  }
  if (out.header_menu) {
    st.menu = OpenMenu{OpenMenu::Kind::header, 0, out.header_menu->first, out.header_menu->second,
                       fmt::format("list-column-menu-{}", ++st.menu_serial)};
  }
  if (out.selection || out.open_row || out.context_menu || out.header_menu || out.sort_changed) repaint_soon();
  list_menus(app, st, chosen);
}

}  // namespace

void take_keyboard(ListState& st) {
  st.focused = true;
  st.tree_had_keys = false;
  widgets::ui_state().set(tree_focus_key(), false);
}

void download_list(app::App& app, ListState& st, text::TextPainter& tp, const widgets::RectF& rect, float zoom,
                   bool right_to_left, app::ChosenAction& chosen) {
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  if (!window) return;
  const ListView defaults = fitted_defaults(tp, zoom);
  take_layout(app, st, tp, zoom, defaults);
  // The texts kept for rows given nodes belong to downloads, not places: a new order keeps them.
  const bool remade = st.rows.refresh(app);
  if (remade && st.rows.entries_changed()) st.node_texts.clear();
  // The selection holds only shown downloads, except while a rubber band keeps its base.
  if (st.drag_base && remade && st.rows.shown_changed()) st.kept_unsure = true;
  // A new order of the same downloads keeps a selection of shown ones as it is.
  const bool selection_moved =
      app.selection.ids() != st.kept || app.selection_cursor != st.kept_cursor || app.selection_pivot != st.kept_pivot;
  if (!st.drag_base && ((remade && st.rows.shown_changed()) || selection_moved || st.kept_unsure)) {
    app::keep_shown(app, [&rows = st.rows](std::uint64_t id) { return rows.shows(id); });
    st.kept = app.selection.ids();
    st.kept_unsure = false;
    st.kept_cursor = app.selection_cursor;
    st.kept_pivot = app.selection_pivot;
  }
  if (app.scroll_to_row) {
    st.scroll_to = app.scroll_to_row;
    app.scroll_to_row.reset();
  }
  const widgets::MirrorScope mirror(rect.min_x * zoom, rect.max_x * zoom, right_to_left);
  const theme::Theme& th = theme::current_theme();
  ListPass pass{.app = app, .state = st, .tp = tp, .p = {window->DrawList, ImGui::GetIO().DisplayFramebufferScale.x}};
  pass.s = zoom;
  pass.rtl = right_to_left;
  pass.x0 = rect.min_x;
  pass.y0 = rect.min_y;
  pass.x1 = rect.max_x;
  pass.y1 = rect.max_y;
  pass.header_h = std::round(th.sizes[theme::Size::list_header]);
  pass.row_h = std::max(1.0f, std::round(th.sizes[theme::Size::list_row]));
  pass.queued = &st.rows.queued();
  pass.line_h = tp.block_size("Ag").second / zoom;
  if (app.selection_cursor) pass.cursor = st.rows.row_of(*app.selection_cursor);
  st.keys_blocked = st.menu.has_value() || st.filter_popup.has_value();

  // Focus follows pointer presses; the categories panel gives it up to the list.
  const ImGuiIO& io = ImGui::GetIO();
  if (ImGui::IsMouseClicked(ImGuiMouseButton_Left) || ImGui::IsMouseClicked(ImGuiMouseButton_Right)) {
    const float px = pass.unmirror(io.MousePos.x), py = io.MousePos.y / zoom;
    const bool inside = px >= pass.x0 && px < pass.x1 && py >= pass.y0 && py < pass.y1;
    if (!st.filter_popup) st.focused = inside;
    if (inside) {
      widgets::ui_state().set(tree_focus_key(), false);
      st.tree_had_keys = false;
    }
  }
  // One of the two has the keyboard: Tab into the categories tree takes it from the list (its keys
  // and its focus mark), Tab out of the tree or the tree's closing gives it back.
  const bool tree_has_keys = app.show_categories && widgets::ui_state().get_or(tree_focus_key(), false);
  if (tree_has_keys) st.focused = false;
  else if (st.tree_had_keys) st.focused = true;
  st.tree_had_keys = tree_has_keys;

  // The frame and the content box.
  const theme::ThemePalette& pal = theme::current_palette();
  // Its edge around the box, not a fill under it: on a CPU rasteriser every pixel painted twice
  // costs, and the list is most of the window. A see-through box still shows the frame's colour.
  if ((pal[Role::list].value >> 24) == 0xFF) {
    paint::fill_band_snapped(pass.p, pass.placed(pass.x0, pass.y0, pass.x1, pass.y1),
                             pass.placed(pass.x0 + 1, pass.y0 + 1, pass.x1 - 1, pass.y1 - 1), pal[Role::list_frame]);
  } else {
    pass.fill(pass.x0, pass.y0, pass.x1, pass.y1, pal[Role::list_frame]);
  }
  pass.fill(pass.x0 + 1, pass.y0 + 1, pass.x1 - 1, pass.y1 - 1, pal[Role::list]);
  pass.left = pass.x0 + 2;
  pass.top = pass.y0 + 2;
  pass.right = pass.x1 - 3;
  pass.bottom = pass.y1 - 2;
  const float rows_top = pass.top + pass.header_h;

  // The scroll bars needed, in two passes.
  const std::size_t n = st.rows.size();
  const float total = total_width(st.view);
  const float content_w = pass.right - pass.left;
  const float rows_h = static_cast<float>(n) * pass.row_h;
  bool vbar = false, hbar = false;
  for (int i = 0; i < 2; ++i) {
    hbar = total > content_w + 1 - (vbar ? kBar : 0);
    vbar = rows_h > (pass.bottom - rows_top) - (hbar ? kBar : 0);
  }
  pass.vbar = vbar;
  pass.hbar = hbar;
  pass.view_right = pass.left + content_w - (vbar ? kBar : 0) + 1;
  pass.body_top = rows_top;
  pass.body_bottom = pass.bottom - (hbar ? kBar : 0);
  pass.page_rows = static_cast<std::size_t>(std::max(1.0f, std::floor((pass.body_bottom - pass.body_top) / pass.row_h)));

  list_keys(pass);

  st.view.scroll_x = std::round(std::clamp(st.view.scroll_x, 0.0f, std::max(0.0f, total - (pass.view_right - pass.left))));
  pass.spans = column_spans(pass.left, st.view);
  list_header(pass);
  pass.spans = column_spans(pass.left, st.view);
  list_rows(pass);
  st.view.scroll_x = std::round(std::clamp(st.view.scroll_x, 0.0f, std::max(0.0f, total - (pass.view_right - pass.left))));
  scroll_bars(pass);
  filter_popup(pass);
  column_ghost(pass);
  apply_output(pass, chosen);
  give_layout(app, st, defaults);
}

}  // namespace list
