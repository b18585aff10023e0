/*
 * Draws and edits one calendar date, frame by frame, as a row of four segments with a month
 * calendar that drops under it. Both entry functions change the caller's date in place and share a
 * DateFieldState. The field sets the open flag and resets the calendar's month and cursor from the
 * date; from then on the calendar moves these itself, and writes the date back when a day is
 * picked. While the calendar is open the field leaves the keys to it. Layout is worked out left to
 * right in points, then turned over by the mirror functions for right-to-left languages.
 */
#include "windows/scheduler/once_date_field.h"

#include <algorithm>
#include <fmt/format.h>
#include <imgui.h>

#include "texts/language_digits.h"
#include "texts/regional.h"
#include "texts/ui_language.h"
#include "i18n/placeholders.h"
#include "ui/controls/control_sense.h"
#include "ui/menu/popup_box.h"
#include "ui/paint/primitives.h"
#include "ui/theme/current_theme.h"
#include "ui/widgets/access_nodes.h"
#include "ui/widgets/frame_input.h"
#include "ui/widgets/keyboard.h"
#include "ui/widgets/mirror.h"
#include "ui/widgets/node_windows.h"
#include "windows/scheduler/date_steps.h"
#include "windows/scheduler/written_date.h"

namespace scheduler {
namespace {

// Sunday comes first because weekday_of's result is the index. The English texts here and below
// are the keys handed to i18n::tr, so a changed spelling would lose its translation.
constexpr const char* kWeekdays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
constexpr const char* kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                                   "July",    "August",   "September", "October", "November", "December"};
constexpr const char* kShortDays[] = {"Su", "Mo", "Tu", "We", "Th", "Fr", "Sa"};
// All in points. The calendar's width is a margin of 6, seven cells of 28 and another 6, which
// makes 208. Its six weeks start at 44 and end at 44 + 6 * 19 = 158, leaving the rest of the 184
// for the "Today" link.
constexpr float kTop = 141, kBottom = 165, kCalWidth = 208, kCalHeight = 184, kCellW = 28, kCellH = 19;

// Left-to-right text kept whole inside right-to-left text.
std::string ltr(std::string_view s) { return "\u2066" + std::string(s) + "\u2069"; }

// A year, a day: in the UI language's digits.
std::string year_text(std::int32_t y) {
  // The year is widened to 64 bits before the sign is turned, because the lowest 32-bit value has
  // no positive counterpart.
  return i18n::in_language_digits(y < 0 ? fmt::format("-{}", -static_cast<std::int64_t>(y)) : fmt::format("{}", y));
}
std::string day_text(unsigned day) { return i18n::in_language_digits(fmt::format("{}", day)); }

// The calendar starts one point under the field, at 166, and ends at 350. The result is not
// mirrored yet; the caller does that.
widgets::RectF cal_rect(const dialog::BodyContext& b, float left) {
  return {b.at_x(left), b.at_y(kBottom + 1), b.at_x(left + kCalWidth), b.at_y(kBottom + 1 + kCalHeight)};
}

// Weekday (0) and day (2) both move the date by whole days, so stepping the weekday changes the
// day of the month as well.
void step_segment(store::Day& date, unsigned segment, int n) {
  if (segment == 1) date = add_months(date, n);
  else if (segment == 3) date = add_years(date, n);
  else date = add_days(date, n);
}

void close_calendar(DateFieldState& state) { state.open = false; }

}  // namespace

// A form written specially for the language and date order is preferred; without one the segments
// are put together below from the translated names and the regional order.
DateSegments date_segments(const store::Day& d) {
  if (auto written = written_date_segments(d, i18n::catalogue().language_code(i18n::current_language()),
                                           regional::current().order))
    return *written;
  const std::string weekday(i18n::tr(kWeekdays[weekday_of(d)]));
  // The clamp keeps the index inside the table for a month out of range: 0 reads as January, 13 as
  // December.
  const std::string month(i18n::tr(kMonths[std::clamp(d.month, 1u, 12u) - 1]));
  const std::string day = day_text(d.day), year = year_text(d.year);
  DateSegments s;
  // Each entry of the second list says which segment stands at that place. With day-month-year, 5
  // March 2021 gives "Friday,", "5", "March", "2021" and {0, 2, 1, 3}, so place 1 holds segment 2,
  // the day. The two lists must be changed together, since clicks and keys find their segment
  // through the second.
  switch (regional::current().order) {
    case settings::DateOrder::dmy:
      s = {{weekday + ",", day, month, year}, {0, 2, 1, 3}};
      break;
    case settings::DateOrder::mdy:
      s = {{weekday + ",", month, day + ",", year}, {0, 1, 2, 3}};
      break;
    case settings::DateOrder::ymd:
      // With the year first the weekday goes to the end, so the comma moves to the day.
      s = {{year, month, day + ",", weekday}, {3, 1, 2, 0}};
      break;
  }
  return s;
}

// Keys, cells, link and node requests all put their choice in `picked`, and the date is written
// once at the end. The whole grid is therefore painted against one unchanged date.
void calendar_drop_down(dialog::BodyContext& b, float left, float right, store::Day& date, const store::Day& today,
                        DateFieldState& state) {
  if (!state.open) return;
  const auto& colours = theme::current_palette();
  const widgets::RectF area = widgets::mirror_rect(cal_rect(b, left));
  widgets::FrameInput& in = widgets::current_input();
  // The test uses where the press began. The field is excepted because its drop button toggles: if
  // the calendar closed here first, the click on the button would open it again.
  if (in.pointer_pressed && in.press_origin) {
    const widgets::RectF field = widgets::mirror_rect({b.at_x(left), b.at_y(kTop), b.at_x(right), b.at_y(kBottom)});
    const auto [x, y] = *in.press_origin;
    const auto inside = [&](const widgets::RectF& r) { return x >= r.min_x && x < r.max_x && y >= r.min_y && y < r.max_y; };
    if (!inside(area) && !inside(field)) {
      close_calendar(state);
      return;
    }
  }
  const paint::Painter fg{ImGui::GetForegroundDrawList(), b.painter.pixels_per_point};
  // From here on mirroring turns positions over within the calendar's own width instead of the
  // page's. The coordinates below can thus be laid out left to right from x0 in both directions.
  widgets::MirrorScope span(area.min_x, area.max_x, b.right_to_left);
  const float top = area.min_y, x0 = area.min_x;
  const auto px = [&](float points) { return x0 + b.pt(points); };
  // The painter is pointed at the foreground list so that whatever paints through it lands over
  // the page. It is put back near the end; a return added in between would leave the rest of the
  // page painting in the foreground.
  ImDrawList* saved = b.painter.list;
  b.painter.list = fg.list;

  const store::Day before_cursor = state.cursor;
  // In a right-to-left calendar the next day stands to the left, so Left has to add a day there
  // and Right take one away.
  const int ahead = b.right_to_left ? -1 : 1;
  if (widgets::key_pressed(in, widgets::Key::left)) state.cursor = add_days(state.cursor, -ahead);
  if (widgets::key_pressed(in, widgets::Key::right)) state.cursor = add_days(state.cursor, ahead);
  if (widgets::key_pressed(in, widgets::Key::up)) state.cursor = add_days(state.cursor, -7);
  if (widgets::key_pressed(in, widgets::Key::down)) state.cursor = add_days(state.cursor, 7);
  if (widgets::key_pressed(in, widgets::Key::page_up)) state.cursor = add_months(state.cursor, -1);
  if (widgets::key_pressed(in, widgets::Key::page_down)) state.cursor = add_months(state.cursor, 1);
  // The month shown follows the cursor only in a frame in which the cursor moved. Without this
  // test the month buttons would have no lasting effect, as the next frame would return to the
  // cursor's month.
  if (!(state.cursor == before_cursor)) state.month = {state.cursor.year, state.cursor.month, 1};
  std::optional<store::Day> picked;
  if (widgets::enter_pressed(in)) picked = state.cursor;

  chrome::paint_popup_box(fg, widgets::mirror_rect(area));
  // Header and navigation.
  const std::string header = intl::fill_placeholders(
      i18n::tr("{month} {year}"), {{"month", std::string(i18n::tr(kMonths[state.month.month - 1]))}, {"year", ltr(year_text(state.month.year))}});
  const float header_w = b.text.width(header);
  (void)b.text.paint(fg.list, std::round((x0 + (b.pt(kCalWidth) - header_w) / 2)), top + b.pt(17), header,
                     colours[theme::Role::text], b.right_to_left, false);
  // The back button starts at 8 and the forward one at 208 - 22 = 186. Each is 14 wide, so both
  // stand 8 points from their edge.
  for (const int step : {-1, 1}) {
    const float bx = step < 0 ? 8 : kCalWidth - 22;
    const widgets::RectF r{px(bx), top + b.pt(5), px(bx + 14), top + b.pt(21)};
    const auto sensed = winui::sense_control(widgets::mirror_rect(r), winui::control_id("cal-nav", step < 0 ? "back" : "on"),
                                             {.enabled = true, .focusable = false});
    if (sensed.hovered) paint::fill_rect_snapped(fg, widgets::mirror_rect(r), colours[sensed.held ? theme::Role::row_pressed : theme::Role::subtle_hot]);
    (void)b.text.paint(fg.list, px(bx + 4), top + b.pt(17), step < 0 ? "<" : ">", colours[theme::Role::text], false, false);
    const std::string name = step < 0 ? "Previous month" : "Next month";
    bool pressed = sensed.clicked;
    // There may be no node table, and then the pointer alone works the button. The node's id is
    // made from the English name, so it does not change with the UI language.
    if (widgets::NodeTable* nodes = widgets::current_nodes()) {
      widgets::Node node;
      node.id = winui::control_id("cal-nav-node", name);
      node.role = widgets::NodeRole::button;
      node.name = std::string(i18n::tr(name));
      node.author_id = step < 0 ? "cal-nav-back" : "cal-nav-on";
      const auto m = widgets::mirror_rect(r);
      node.rect = {m.min_x, m.min_y, m.max_x - m.min_x, m.max_y - m.min_y};
      node.actions = widgets::action_bit(widgets::NodeAction::press);
      nodes->record(std::move(node));
      // The id is worked out again here because the node has been moved into the table.
      pressed = pressed || nodes->request(winui::control_id("cal-nav-node", name), widgets::NodeAction::press);
    }
    // Turning the page changes neither the cursor nor the date; the grid below is already built
    // from the new month.
    if (pressed) state.month = add_months(state.month, step);
  }
  // Weekday row and the six weeks.
  const unsigned first_day = regional::current().week_start % 7;
  for (unsigned i = 0; i < 7; ++i) {
    const std::string name(i18n::tr(kShortDays[(first_day + i) % 7]));
    const float w = b.text.width(name);
    (void)b.text.paint(fg.list, px(6 + kCellW * i) + (b.pt(kCellW) - w) / 2, top + b.pt(38), name,
                       colours[theme::Role::text_muted], b.right_to_left, false);
  }
  // The grid always holds 42 consecutive days, so its height does not vary with the month and days
  // of the neighbouring months fill the ends.
  store::Day cell = grid_start(state.month, first_day);
  widgets::NodeTable* nodes = widgets::current_nodes();
  for (unsigned k = 0; k < 42; ++k, cell = add_days(cell, 1)) {
    // The column is k % 7 and the row k / 7. Cell 9 is column 2, row 1, and so starts at 6 + 56 =
    // 62 across and 44 + 19 = 63 down.
    const widgets::RectF r{px(6 + kCellW * (k % 7)), top + b.pt(44 + kCellH * (k / 7)), px(6 + kCellW * (k % 7 + 1)),
                           top + b.pt(44 + kCellH * (k / 7 + 1))};
    const widgets::RectF m = widgets::mirror_rect(r);
    const widgets::RectF inset{m.min_x + b.pt(1), m.min_y + b.pt(1), m.max_x - b.pt(1), m.max_y - b.pt(1)};
    // The id follows the place in the grid, not the date, so it stays the same when the month
    // changes. The date itself is in the node's author_id.
    const std::uint32_t id = winui::control_id("cal-day", fmt::format("{}", k));
    const auto sensed = winui::sense_control(m, id, {.enabled = true, .focusable = false});
    const bool selected = cell == date;
    if (selected) paint::fill_rect_snapped(fg, inset, colours[theme::Role::selection]);
    else if (sensed.hovered) paint::fill_rect_snapped(fg, inset, colours[sensed.held ? theme::Role::row_pressed : theme::Role::subtle_hot]);
    // The selected day's fill replaces the other marks. Otherwise today's outline and the cursor's
    // focus rectangle can both show on one cell.
    if (!selected && cell == today) fg.list->AddRect({inset.min_x, inset.min_y}, {inset.max_x, inset.max_y}, colours[theme::Role::selection].value, 3);
    if (!selected && cell == state.cursor) paint::focus_rect(fg, m, 0, true);
    const std::string number = day_text(cell.day);
    const float w = b.text.width(number);
    // Days outside the month shown are muted but still take presses, and picking one sets the date
    // in that neighbouring month.
    const theme::Role role = selected ? theme::Role::selection_text
                             : cell.month != state.month.month ? theme::Role::text_muted
                                                                : theme::Role::text;
    (void)b.text.paint(fg.list, r.min_x + (b.pt(kCellW) - w) / 2, r.min_y + b.pt(13), number, colours[role], false, false);
    bool pressed = sensed.clicked;
    if (nodes) {
      widgets::Node node;
      node.id = id;
      node.role = widgets::NodeRole::button;
      node.name = number;
      // Built from plain numbers, such as "cal-day-2021-03-05", whereas the node's name uses the
      // language's digits.
      node.author_id = fmt::format("cal-day-{:04}-{:02}-{:02}", cell.year, cell.month, cell.day);
      node.rect = {m.min_x, m.min_y, m.max_x - m.min_x, m.max_y - m.min_y};
      node.selected = selected;
      node.actions = widgets::action_bit(widgets::NodeAction::press);
      nodes->record(std::move(node));
      pressed = pressed || nodes->request(id, widgets::NodeAction::press);
    }
    if (pressed) picked = cell;
  }
  // "Today" link, centred under the sixth row.
  const std::string today_text = intl::fill_placeholders(
      i18n::tr("Today: {date}"),
      {{"date", ltr(regional::format_date(regional::current(), {today.year, today.month, today.day}))}});
  const float today_w = b.text.width(today_text);
  // Painted over the page like the rest of the calendar, so not through the window's link control.
  const float link_x = x0 + (b.pt(kCalWidth) - today_w) / 2, link_base = top + b.pt(174);
  // The link's press area reaches 11 points above the text's baseline and 3 below it.
  const widgets::RectF link_rect = widgets::mirror_rect({link_x, link_base - b.pt(11), link_x + today_w, link_base + b.pt(3)});
  const std::uint32_t link_id = winui::control_id("cal-today", "link");
  const auto link_sensed = winui::sense_control(link_rect, link_id, {.enabled = true, .focusable = false});
  const auto link_colour = colours[theme::Role::link];
  const text::Rect painted = b.text.paint(fg.list, link_x, link_base, today_text, link_colour, b.right_to_left, false);
  // The underline is drawn from the rectangle that painting the text returned, so it fits the text
  // in either direction.
  if (link_sensed.hovered) fg.list->AddLine({painted.left, painted.bottom}, {painted.right, painted.bottom}, link_colour.value);
  bool today_pressed = link_sensed.clicked;
  if (nodes) {
    widgets::Node node;
    node.id = link_id;
    node.role = widgets::NodeRole::link;
    node.name = today_text;
    node.author_id = "cal-today";
    node.rect = {link_rect.min_x, link_rect.min_y, link_rect.max_x - link_rect.min_x, link_rect.max_y - link_rect.min_y};
    node.actions = widgets::action_bit(widgets::NodeAction::press);
    nodes->record(std::move(node));
    today_pressed = today_pressed || nodes->request(link_id, widgets::NodeAction::press);
  }
  // Tested last, so "Today" wins over a cell or Enter in the same frame.
  if (today_pressed) picked = today;
  // The rest of the area takes the pointer, so the controls under the calendar do not.
  (void)winui::sense_control(widgets::mirror_rect(area), winui::control_id("calendar", "area"),
                             {.enabled = true, .focusable = false});
  b.painter.list = saved;

  // Escape closes the calendar with the date unchanged. If a day was picked in the same frame, the
  // pick wins.
  if (picked) {
    date = *picked;
    close_calendar(state);
  } else if (widgets::escape_pressed(in)) {
    (void)widgets::key_pressed(in, widgets::Key::escape);
    close_calendar(state);
  }
}

// Input is handled before painting, so a change shows in the same frame. An opened calendar
// appears when calendar_drop_down is next called.
void once_date_field(dialog::BodyContext& b, float left, float right, store::Day& date, bool enabled,
                     DateFieldState& state) {
  const auto& colours = theme::current_palette();
  // The calendar is not told whether the field is enabled, so it has to be closed here; otherwise
  // it would stay open over a disabled field.
  if (!enabled) {
    state.open = false;
    state.focused = false;
  }
  const widgets::RectF field{b.at_x(left), b.at_y(kTop), b.at_x(right), b.at_y(kBottom)};
  const widgets::RectF placed = widgets::mirror_rect(field);
  paint::sunken_frame(b.painter, placed, enabled ? paint::FieldState::normal : paint::FieldState::disabled);
  const std::uint32_t id = winui::control_id("once-at", "field");
  const auto sensed = winui::sense_control(placed, id, {.enabled = enabled, .focusable = true, .space_clicks = false});
  const DateSegments segs = date_segments(date);
  // Segment places: as wide as their texts (the day as "00" with its comma, the year as "0000").
  float x = left + 5;
  float seg_x[4]{}, seg_w[4]{};
  for (int i = 0; i < 4; ++i) {
    const unsigned s = segs.segment[i];
    const bool comma = segs.texts[i].ends_with(",");
    float w = b.text.width(segs.texts[i]) / b.scale;
    // The least widths for day and year keep the segments after them from shifting when, say, 9
    // becomes 10.
    if (s == 2) w = std::max(w, b.text.width(comma ? "00," : "00") / b.scale);
    if (s == 3) w = std::max(w, b.text.width("0000") / b.scale);
    seg_x[i] = x;
    seg_w[i] = w;
    x += w + (s == 0 || s == 1 ? 5 : 4);
  }
  const float drop_left = right - 20;
  bool toggle = false;
  if (sensed.clicked && enabled) {
    // The pointer's place in the field's own (unmirrored) points.
    const float mx = ImGui::GetIO().MousePos.x;
    // In a mirrored field the distance from its right edge becomes the distance from the
    // unmirrored left edge. With the field placed at 300 to 500 and field.min_x at 100, a pointer
    // at 480 gives 120.
    const float logical = b.right_to_left ? placed.max_x - mx + field.min_x : mx;
    const float pts = (logical - b.x) / b.scale;
    if (pts >= drop_left) toggle = true;
    // The 4 points added to each width take in the gap after the segment, so a click there still
    // counts. Choosing a segment drops the digits typed so far.
    for (int i = 0; i < 4; ++i)
      if (pts >= seg_x[i] && pts < seg_x[i] + seg_w[i] + 4) {
        state.focused = true;
        state.segment = segs.segment[i];
        state.typed.clear();
      }
  }
  // Its node: the date as shown; a press opens or closes the calendar.
  std::string shown;
  for (const auto& t : segs.texts) shown += (shown.empty() ? "" : " ") + t;
  if (widgets::NodeTable* nodes = widgets::current_nodes()) {
    widgets::Node node;
    node.id = id;
    node.role = widgets::NodeRole::combo_box;
    node.name = std::string(i18n::tr("Once at"));
    node.author_id = "once-at";
    node.value = shown;
    node.text = shown;
    node.rect = {placed.min_x, placed.min_y, placed.max_x - placed.min_x, placed.max_y - placed.min_y};
    node.enabled = enabled;
    node.focused = sensed.focused;
    node.expanded = state.open;
    node.actions = widgets::action_bit(widgets::NodeAction::press) | widgets::action_bit(widgets::NodeAction::set_value);
    nodes->record(std::move(node));
    if (enabled && nodes->request(id, widgets::NodeAction::press)) toggle = true;
    // The value must be year-month-day in plain digits. Text that does not parse, or a day that
    // does not exist such as 2021-02-30, leaves the date as it was.
    if (const auto v = winui::set_value_request(id); v && enabled) {
      int y = 0;
      unsigned m = 0, d = 0;
      if (std::sscanf(v->c_str(), "%d-%u-%u", &y, &m, &d) == 3 && is_real_date({y, m, d})) date = {y, m, d};
    }
  }
  // The click and the node's press set one flag, so both in one frame toggle once. Month and
  // cursor are reset from the date, so the calendar does not reopen on a month browsed earlier.
  if (toggle) {
    state.open = !state.open;
    state.month = {date.year, date.month, 1};
    state.cursor = date;
    winui::focus_control(id);
  }
  if (!sensed.focused && !state.open && ImGui::IsMouseClicked(0) && !sensed.hovered) state.focused = false;
  // Focus that arrives without a click on a segment (Tab, Shift+Tab) lands on the first segment, so
  // the keys act and the highlight shows where; a focus kept after Escape stays without a segment.
  if (enabled && sensed.focused && !state.had_focus && !state.focused && !state.open) {
    state.focused = true;
    state.segment = segs.segment[0];
    state.typed.clear();
  }
  // Stored after the test above, which needs the previous frame's value. A disabled field counts
  // as without focus, so one enabled again while focused is treated as newly reached.
  state.had_focus = enabled && sensed.focused;

  // Keys on the focused segment while the calendar is closed.
  if (enabled && sensed.focused && state.focused && !state.open) {
    widgets::FrameInput& in = widgets::current_input();
    int step = 0;
    if (widgets::key_pressed(in, widgets::Key::up)) step = 1;
    if (widgets::key_pressed(in, widgets::Key::down)) step = -1;
    // The wheel replaces a key's step instead of adding to it, so the date moves by at most one
    // step a frame.
    if (sensed.hovered && ImGui::GetIO().MouseWheel != 0) step = ImGui::GetIO().MouseWheel > 0 ? 1 : -1;
    if (step != 0) step_segment(date, state.segment, step);
    // Left and Right move by place on screen, not by segment number. In day-month-year order,
    // Right from the day (segment 2, place 1) leads to place 2, the month (segment 1). The ends
    // hold without wrapping round.
    int index = 0;
    for (int i = 0; i < 4; ++i)
      if (segs.segment[i] == state.segment) index = i;
    const int forward = b.right_to_left ? -1 : 1;
    if (widgets::key_pressed(in, widgets::Key::right)) index = std::clamp(index + forward, 0, 3), state.typed.clear();
    if (widgets::key_pressed(in, widgets::Key::left)) index = std::clamp(index - forward, 0, 3), state.typed.clear();
    state.segment = segs.segment[index];
    for (int k = 0; k <= 9; ++k) {
      // This needs num0 to num9 to follow one another in the Key enumeration.
      const auto key = static_cast<widgets::Key>(static_cast<int>(widgets::Key::num0) + k);
      if (state.segment != 0 && widgets::key_pressed(in, key))
        date = type_segment_digit(date, state.segment, state.typed, static_cast<char>('0' + k));
    }
  }

  // Segments, the focused one highlighted.
  const DateSegments now = date_segments(date);
  for (int i = 0; i < 4; ++i) {
    const bool lit = enabled && sensed.focused && state.focused && !state.open && now.segment[i] == state.segment;
    if (lit) {
      paint::fill_rect_snapped(b.painter,
                               widgets::mirror_rect({b.at_x(seg_x[i] - 1), b.at_y(kTop + 4), b.at_x(seg_x[i] + seg_w[i] + 1), b.at_y(kBottom - 4)}),
                               colours[theme::Role::selection]);
    }
    const theme::Role role = !enabled ? theme::Role::text_disabled : lit ? theme::Role::selection_text : theme::Role::text;
    (void)b.text.paint(b.painter.list, b.at_x(seg_x[i]), b.at_y(kTop + 16), now.texts[i], colours[role],
                       b.right_to_left, false);
  }
  // The drop button's arrow.
  const float ax = widgets::mirror_point(b.at_x(right - 13)), ay = b.at_y(151);
  const auto arrow = colours[enabled ? theme::Role::text : theme::Role::text_disabled];
  b.painter.list->AddTriangleFilled({ax - b.pt(4), ay}, {ax + b.pt(4), ay}, {ax, ay + b.pt(4)}, arrow.value);
}

}  // namespace scheduler
