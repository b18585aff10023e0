/*
 * Shows the language chooser: a search box over a hand-painted scrolling list, with OK and Cancel.
 * run_language_window creates the state on request, shows the body until it returns a result and
 * passes the answer on. In each frame the body moves the selection by keys, takes the search text,
 * rebuilds the rows, settles selection and scroll position, paints, records the accessibility
 * nodes and last reads the buttons. These steps share state.selected and state.first_row; the
 * latter may be fractional and is floored wherever rows are placed.
 */
#include "windows/language/language_window.h"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>
#include <imgui.h>
#include <map>
#include <string_view>

#include "app/app.h"
#include "app/slots/window_slots.h"
#include "texts/ui_language.h"
#include "ui/controls/button.h"
#include "ui/controls/edit_box.h"
#include "ui/controls/edit_focus.h"
#include "ui/controls/scroll_bar.h"
#include "ui/controls/wheel_scroll.h"
#include "ui/paint/full_text.h"
#include "ui/paint/image_loader.h"
#include "ui/paint/text_painters.h"
#include "ui/theme/current_theme.h"
#include "ui/widgets/keyboard.h"
#include "ui/widgets/mirror.h"
#include "ui/widgets/node_windows.h"
#include "windows/dialogs/body_parts.h"
#include "windows/dialogs/dialog_request.h"
#include "windows/language/flag_pictures.h"
#include "windows/language/language_rows.h"

namespace langpick {
namespace {

using theme::Role;
using widgets::RectF;

constexpr float kWidth = 380, kHeight = 452;
// Unscaled layout units, turned into screen positions by b.at_x and b.at_y. Inside its 1-unit
// frame the list is 402 - 62 - 2 = 338 high, exactly 13 rows of 26, so these edges, kRowHeight and
// kVisibleRows have to change together.
constexpr float kListLeft = 12, kListTop = 62, kListRight = 368, kListBottom = 402;
constexpr float kRowHeight = 26;
constexpr int kVisibleRows = 13;

// The flag pictures' bytes, made once per code and kept for the life of the process, since the
// picture loader knows them by address.
const std::string& flag_bytes(const std::string& code) {
  // Inserting into a std::map does not move the strings already in it, so the addresses handed out
  // earlier stay valid. Nothing may be erased or replaced here.
  static std::map<std::string, std::string> made;
  auto it = made.find(code);
  if (it == made.end()) it = made.emplace(code, flag_svg(code)).first;
  return it->second;
}

// With 20 rows the list scrolls to 7 at most, which shows rows 7 to 19; with 13 or fewer it stays
// at 0.
float largest_first_row(std::size_t count) {
  return count > kVisibleRows ? static_cast<float>(count - kVisibleRows) : 0.0F;
}

// The selected row's index; none when it is not among the rows.
std::optional<std::size_t> selected_index(const std::vector<Row>& rows, const Row& selected) {
  // The system row is itself an empty optional and is found like any other row, so an empty result
  // here means "not listed", not "system language".
  const auto it = std::ranges::find(rows, selected);
  if (it == rows.end()) return std::nullopt;
  return static_cast<std::size_t>(it - rows.begin());
}

// Keeps row `index` in view after a move.
void keep_in_view(app::LanguageWindow& state, std::size_t index) {
  const float at = static_cast<float>(index);
  // A row already in view leaves the scroll position alone. From first_row = 0, index 13 is one
  // past the last visible row and gives 13 - 12 = 1, so it becomes the bottom row.
  if (at < std::floor(state.first_row)) state.first_row = at;
  else if (at >= std::floor(state.first_row) + kVisibleRows) state.first_row = at - (kVisibleRows - 1);
}

// Up, Down, Page Up, Page Down, Ctrl+Home and Ctrl+End: the selection moved and kept in view.
void move_keys(app::LanguageWindow& state, const std::vector<Row>& rows) {
  if (rows.empty()) return;
  widgets::FrameInput& in = widgets::current_input();
  const auto current = selected_index(rows, state.selected);
  // Signed, so that a step above the first row goes negative and is clamped instead of wrapping
  // round.
  const long last = static_cast<long>(rows.size()) - 1;
  // One matching press is handled per call; later ones in the same frame stay unconsumed.
  for (widgets::KeyPress& press : in.presses) {
    if (press.consumed) continue;
    long step = 0;
    bool absolute = false;
    long to = 0;
    using widgets::Key;
    // Up and Down count only without Ctrl, Home and End only with it. Plain Home and End are left
    // for the caret of the search box.
    if (press.key == Key::up && !press.mods.ctrl) step = -1;
    else if (press.key == Key::down && !press.mods.ctrl) step = 1;
    else if (press.key == Key::page_up) step = -kVisibleRows;
    else if (press.key == Key::page_down) step = kVisibleRows;
    else if (press.key == Key::home && press.mods.ctrl) absolute = true, to = 0;
    else if (press.key == Key::end && press.mods.ctrl) absolute = true, to = last;
    else continue;
    press.consumed = true;
    long index = 0;
    // Without a listed selection a step picks the first row. Otherwise it stops at the ends: Page
    // Down from row 15 of 20 gives 28, clamped to 19.
    if (absolute) index = to;
    else if (!current) index = 0;
    else index = std::clamp(static_cast<long>(*current) + step, 0L, last);
    state.selected = rows[static_cast<std::size_t>(index)];
    keep_in_view(state, static_cast<std::size_t>(index));
    return;
  }
}

// The list's node and one node per row, visible or scrolled away; a press selects the row and
// scrolls it into view.
void row_nodes(app::LanguageWindow& state, const std::vector<Row>& rows, const RectF& list, float row_h) {
  widgets::NodeTable* nodes = widgets::current_nodes();
  if (!nodes) return;
  widgets::Node list_node;
  list_node.id = ImGui::GetID("language-list");
  list_node.role = widgets::NodeRole::table;
  list_node.name = std::string(i18n::tr("Language"));
  list_node.author_id = "language-list";
  list_node.rect = {list.min_x, list.min_y, list.max_x - list.min_x, list.max_y - list.min_y};
  list_node.set_size = static_cast<unsigned>(rows.size());
  nodes->record(std::move(list_node));
  // Floored as in the painting, so the nodes line up with the rows on screen.
  const float first = std::floor(state.first_row);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    widgets::Node node;
    node.id = ImGui::GetID(fmt::format("language-row{}", i).c_str());
    node.role = widgets::NodeRole::list_option;
    const RowNames names = language_names(rows[i]);
    node.name = row_label(names);
    node.text = names.primary;
    node.author_id = fmt::format("language-row{}", i);
    // Rows scrolled off get places above or below the list: with first = 5, row 3 lies two row
    // heights above its top. row_h is already scaled.
    const float top = list.min_y + row_h * (static_cast<float>(i) - first) + 1;
    node.rect = {list.min_x + 1, top, list.max_x - list.min_x - 2, row_h};
    node.selected = rows[i] == state.selected;
    node.position = static_cast<unsigned>(i + 1);
    node.set_size = static_cast<unsigned>(rows.size());
    node.actions = widgets::action_bit(widgets::NodeAction::press) | widgets::action_bit(widgets::NodeAction::scroll_into_view);
    // Kept aside because the node is moved from in the next step, while the requests are looked up
    // by id.
    const widgets::NodeId id = node.id;
    nodes->record(std::move(node));
    const bool pressed = nodes->request(id, widgets::NodeAction::press).has_value();
    if (pressed) state.selected = rows[i];
    // A press also scrolls, so the scroll request is asked for only when there was no press.
    if (pressed || nodes->request(id, widgets::NodeAction::scroll_into_view)) keep_in_view(state, i);
  }
}

}  // namespace

std::optional<WindowResult> language_window_body(dialog::BodyContext& b, app::LanguageWindow& state) {
  // The layout is written left to right; mirror_rect turns the rectangles used for painting and
  // mouse tests.
  widgets::MirrorScope span(b.x, b.at_x(kWidth), b.right_to_left);
  const theme::ThemePalette& pal = theme::current_palette();

  (void)dialogs::paint_wrapped_lines(b, 12, 20, i18n::tr("Choose the language Zaro Download shows its windows in:"), 368);
  // The moves are read before the search box, which would take Ctrl+Home and Ctrl+End as its own.
  move_keys(state, language_rows(state));
  const std::string_view search_label = i18n::tr("Search:");
  dialogs::paint_line(b, 12, 46, search_label);
  // The label's width depends on the translation, so the box starts where the label ends. Dividing
  // by the scale returns to layout units, which at_x scales again.
  const float label_end = 12 + b.text.width(search_label) / b.scale;
  const auto search = winui::edit_box_leading({b.at_x(label_end + 8), b.at_y(34), b.at_x(368), b.at_y(55)}, state.search,
                                              true, false);
  // The control's name drops the colon: in "Search:" the last other character is at index 5, so 6
  // characters remain.
  dialogs::name_last_control(search_label.substr(0, search_label.find_last_not_of(": ") + 1));
  // Read before the flag is set below, because the first scroll into view needs it again after the
  // rows are built.
  const bool first_frame = !state.focus_done;
  if (first_frame) {
    winui::focus_edit_box(search);
    state.focus_done = true;
  }

  // Built a second time because the search box may just have changed the text; the key moves used
  // the rows of the earlier text.
  const std::vector<Row> rows = language_rows(state);
  // A selection filtered out by the search falls to the first row. With no rows it is left as it
  // is, so it can still hold when the search is widened again.
  if (!rows.empty() && !selected_index(rows, state.selected)) state.selected = rows.front();
  // The window opens with its selected row in view: the system's language preselected at the
  // first start (Русский, Türkçe) or the stored one may stand below the first 13 rows, where Enter
  // would pick a row nobody sees.
  if (first_frame) {
    if (const auto at = selected_index(rows, state.selected)) keep_in_view(state, *at);
  }

  // The list: its frame, the bar at its right edge when the rows do not fit, the rows.
  const RectF list{b.at_x(kListLeft), b.at_y(kListTop), b.at_x(kListRight), b.at_y(kListBottom)};
  paint::fill_rect_snapped(b.painter, widgets::mirror_rect(list), pal[Role::list]);
  const bool with_bar = rows.size() > kVisibleRows;
  // Rows end before the bar, so a click on the bar does not also select a row.
  const float rows_right = with_bar ? kListRight - 1 - winui::kScrollBarThickness : kListRight - 1;
  const ImVec2 mouse = ImGui::GetIO().MousePos;
  const RectF list_on_screen = widgets::mirror_rect(list);
  // Without the flag ImGui reports no hover while an item, such as a focused text field, is
  // active.
  const bool over_list = ImGui::IsWindowHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem) &&
                         mouse.x >= list_on_screen.min_x && mouse.x < list_on_screen.max_x &&
                         mouse.y >= list_on_screen.min_y && mouse.y < list_on_screen.max_y;
  if (over_list) {
    const std::int64_t turned = winui::wheel_rows(ImGui::GetID("language-list"), b.pt(kRowHeight), kVisibleRows);
    if (turned != 0) state.first_row += static_cast<float>(turned);
  }
  // Needed after the wheel and after a search that shortens the list: a position of 20 with 5 rows
  // left becomes 0. It also keeps the value from being negative when it is turned into an index
  // below.
  state.first_row = std::clamp(state.first_row, 0.0F, largest_first_row(rows.size()));
  if (with_bar) {
    const RectF bar = widgets::mirror_rect({b.at_x(kListRight - 1 - winui::kScrollBarThickness), b.at_y(kListTop + 1),
                                            b.at_x(kListRight - 1), b.at_y(kListBottom - 1)});
    if (winui::scroll_bar(ImGui::GetID("language-bar"), bar, true, static_cast<float>(rows.size()), kVisibleRows, 1,
                          state.first_row, b.scale))
      state.first_row = std::round(state.first_row);
  }

  bool double_clicked = false;
  const std::size_t first = static_cast<std::size_t>(std::floor(state.first_row));
  ImGui::PushClipRect(ImVec2(list_on_screen.min_x + 1, list_on_screen.min_y + 1),
                      ImVec2(list_on_screen.max_x - 1, list_on_screen.max_y - 1), true);
  // Goes one row past the 13 that fit; the clip rectangle cuts that row off at the frame.
  for (std::size_t i = first; i < rows.size() && i < first + kVisibleRows + 1; ++i) {
    const float top = kListTop + 1 + kRowHeight * static_cast<float>(i - first);
    const RectF row_rect{b.at_x(kListLeft + 1), b.at_y(top), b.at_x(rows_right), b.at_y(top + kRowHeight)};
    const RectF on_screen = widgets::mirror_rect(row_rect);
    const bool hovered = over_list && mouse.x >= on_screen.min_x && mouse.x < on_screen.max_x && mouse.y >= on_screen.min_y &&
                         mouse.y < std::min(on_screen.max_y, list_on_screen.max_y);
    const bool selected = rows[i] == state.selected;
    // ImGui reports the second press of a double click as a click too, so the row under the mouse
    // is selected before double_clicked is acted on.
    if (hovered && ImGui::IsMouseClicked(ImGuiMouseButton_Left)) state.selected = rows[i];
    if (hovered && ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left)) double_clicked = true;
    if (selected) paint::fill_rect_snapped(b.painter, on_screen, pal[Role::selection]);
    else if (hovered) paint::fill_rect_snapped(b.painter, on_screen, pal[ImGui::IsMouseDown(ImGuiMouseButton_Left) ? Role::row_pressed : Role::menu_hot]);

    const std::string flag = row_flag(rows[i]);
    // The picture must fit whole: row 13 on screen starts at 375 and its flag ends at 395.5, while
    // the extra row starts at 401 and gets none.
    if (!flag.empty() && top + 5.5F + 15 <= kListBottom) {
      const std::string& svg = flag_bytes(flag);
      // The name comes from the row's code, or from the flag code for the system row. The span
      // points into the cached text, which must outlive this frame.
      const paint::ImageBytes bytes{"bytes://flag-" + (rows[i] ? *rows[i] : flag) + ".svg",
                                    std::span(reinterpret_cast<const std::uint8_t*>(svg.data()), svg.size())};
      const RectF flag_rect = widgets::mirror_rect({b.at_x(kListLeft + 1 + 8), b.at_y(top + 5.5F),
                                                    b.at_x(kListLeft + 1 + 28), b.at_y(top + 20.5F)});
      paint::paint_image_snapped(b.painter, paint::image_loader(ImGui::GetCurrentContext()), bytes, flag_rect);
    }
    const RowNames names = language_names(rows[i]);
    const palette::Colour ink = selected ? pal[Role::selection_text] : pal[Role::text];
    const palette::Colour grey = selected ? pal[Role::selection_muted] : pal[Role::text_muted];
    float primary_right = rows_right - 8;
    if (!names.secondary.empty()) {
      const float width = b.text.width(names.secondary) / b.scale;
      (void)paint::label_elided(b.painter, b.text, b.at_x(rows_right - 8 - width), b.at_y(top + 17), names.secondary, grey,
                                b.at_x(rows_right - 7));
      // The second name is set against the right edge and the first gets the rest, less a gap of
      // 12. With rows_right = 367 and a second name 60 wide, that one starts at 299 and the first
      // must end by 287.
      primary_right = rows_right - 8 - width - 12;
    }
    (void)paint::label_elided(b.painter, b.text, b.at_x(kListLeft + 1 + 36), b.at_y(top + 17), names.primary, ink,
                              b.at_x(primary_right));
  }
  ImGui::PopClipRect();
  const palette::Colour edge = pal[Role::list_frame];
  paint::draw_line(b.painter, list.min_x, list.min_y, list.max_x - 1, list.min_y, edge);
  paint::draw_line(b.painter, list.min_x, list.max_y - 1, list.max_x - 1, list.max_y - 1, edge);
  paint::draw_line(b.painter, list.min_x, list.min_y, list.min_x, list.max_y - 1, edge);
  paint::draw_line(b.painter, list.max_x - 1, list.min_y, list.max_x - 1, list.max_y - 1, edge);
  if (rows.empty()) {
    const std::string_view none = i18n::tr("No language matches.");
    // Grey, as a disabled text is.
    dialogs::record_text(paint::paint_text_state(b.painter, b.text, b.at_x(kListLeft + 10), b.at_y(kListTop + 20), none, false),
                         none);
  }
  // Runs after the painting, so a row pressed through its node is highlighted from the next frame,
  // while OK below already returns it.
  row_nodes(state, rows, list_on_screen, b.pt(kRowHeight));

  const RectF ok_rect{b.at_x(214), b.at_y(419), b.at_x(287), b.at_y(440)};
  const auto ok = winui::button(b.text, ok_rect, i18n::tr("OK"),
                                rows.empty() ? winui::ButtonKind::disabled : winui::ButtonKind::default_button, b.scale);
  if (rows.empty() && ok.hovered)
    paint::hover_full_text(widgets::mirror_rect(ok_rect), paint::full_text_id({"language-ok"}),
                           i18n::tr("No language matches the search"));
  const auto cancel = winui::button(b.text, {b.at_x(295), b.at_y(419), b.at_x(368), b.at_y(440)}, i18n::tr("Cancel"),
                                    winui::ButtonKind::normal, b.scale);
  const widgets::FrameInput& in = widgets::current_input();
  // Tested before OK, so Cancel or Escape wins when both arrive in one frame.
  if (cancel.clicked || widgets::escape_pressed(in)) return WindowResult{};
  // With no rows neither Enter nor OK ends the dialog, which keeps a selection that is not listed
  // from being returned.
  if (!rows.empty() && (ok.clicked || double_clicked || widgets::enter_pressed(in))) return WindowResult{true, state.selected};
  return std::nullopt;
}

void run_language_window(app::App& app) {
  if (app.slots->language_chooser && !app.slots->language_window) app.slots->language_window = app::new_language_window(app);
  if (!app.slots->language_window) return;
  const bool ask = app.slots->language_window->ask_mode;
  const dialog::DialogRequest request =
      dialogs::dialog_request("language", ask ? "Choose a language" : "Language", kWidth, kHeight);
  // The body gets the slot's address rather than the state, and checks on each call that the slot
  // is still filled; an emptied one ends the dialog with the default result.
  std::optional<app::LanguageWindow>* slot = &app.slots->language_window;
  const auto ended = dialog::show_dialog<WindowResult>(
      request,
      [slot](dialog::BodyContext& b) -> std::optional<WindowResult> {
        if (!*slot) return WindowResult{};
        return language_window_body(b, **slot);
      },
      WindowResult{});
  if (!ended) return;
  // Two levels of optional keep two answers apart: an empty outer one means no choice was made, an
  // empty inner one that the system's language was chosen.
  app::answer_language_window(app, ended->ok ? std::optional<std::optional<std::string>>(ended->selected) : std::nullopt);
}

}  // namespace langpick
