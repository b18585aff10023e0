// The page of dates and times: as the system's region writes them, or the user's own date order,
// clock and first day of the week, with an example made from the current local date and time.
#include <array>
#include <ctime>
#include <span>
#include <string>
#include <vector>

#include "texts/regional.h"
#include "texts/ui_language.h"
#include "ui/controls/check_box.h"
#include "ui/controls/combo_box.h"
#include "ui/theme/current_theme.h"
#include "windows/dialogs/body_parts.h"
#include "windows/options/option_page_bodies.h"
#include "windows/optparts/page_parts.h"

namespace options {
namespace {

// The label ending at 186 on the row's baseline and the combo box beside it; the pick, if any.
std::optional<std::size_t> regional_row(dialog::BodyContext& b, bool enabled, float row, std::string_view label,
                                        std::span<const std::string_view> entries, std::size_t selected,
                                        std::string_view id) {
  const std::string_view shown = i18n::tr(label);
  // Dividing by the scale turns the measured width into page points. A label 100 points wide
  // starts at 86 and ends at 186. One wider than 138 is held at 48 and then runs on past 186, so a
  // long translation grows towards the combo box rather than off the left side.
  const float left = std::max(48.0f, 186 - b.text.width(shown) / b.scale);
  const theme::Role colour = enabled ? theme::Role::text : theme::Role::text_disabled;
  dialogs::record_text(b.text.paint(b.painter.list, b.at_x(left), b.at_y(row + 15), shown,
                                    theme::current_palette()[colour], b.right_to_left),
                       shown);
  // Both lists are filled in the order of `entries`, so one index means the same choice in the
  // translated list, the English list and the caller's array.
  std::vector<std::string> items, english;
  for (const std::string_view entry : entries) {
    items.emplace_back(i18n::tr(entry));
    english.emplace_back(entry);
  }
  const winui::ComboResult picked = winui::combo_box(b.text, {b.at_x(192), b.at_y(row), b.at_x(392), b.at_y(row + 21)},
                                                     items, selected, enabled, id, b.scale, english);
  // An unchanged frame gives no value, so callers write to the settings on a real pick alone and a
  // stored value the list can't show exactly survives being displayed.
  if (!picked.changed) return std::nullopt;
  return picked.selected;
}

// std::tm counts years from 1900 and months from 0, hence the two additions: tm_year 125 with
// tm_mon 0 becomes year 2025, month 1.
regional::DateTime local_now() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  (void)localtime_r(&now, &local);
  return {.date = {.year = local.tm_year + 1900, .month = static_cast<unsigned>(local.tm_mon + 1),
                   .day = static_cast<unsigned>(local.tm_mday)},
          .hour = static_cast<unsigned>(local.tm_hour),
          .minute = static_cast<unsigned>(local.tm_min),
          .second = static_cast<unsigned>(local.tm_sec)};
}

}  // namespace

// Each control writes straight into the working settings as it is drawn. The radio buttons come
// first because `r.custom` enables the three rows and selects the source of the example, so a
// click shows in both within the same frame.
void dates_page(PageContext& page) {
  dialog::BodyContext& b = page.body;
  settings::Regional& r = page.form.working.regional;
  page_header(b, 20, "Dates and times", 302, 61, 406);
  group_frame(b, 16, 92, 392, 250, "Write dates and times");
  const std::array members{
      winui::radio_button(b.text, b.at_x(30), b.at_y(112), !r.custom, true, std::nullopt, "As the system's region writes them"),
      winui::radio_button(b.text, b.at_x(30), b.at_y(140), r.custom, true, std::nullopt, "My own way:"),
  };
  if (members[0].clicked) r.custom = false;
  if (members[1].clicked) r.custom = true;
  // The position in `members` carries the meaning: 0 is the system's way and 1 the user's own.
  // Swapping the two buttons means changing this comparison and the two click lines as well.
  if (const std::optional<std::size_t> moved = winui::move_focus_in_group(members)) r.custom = *moved == 1;

  constexpr std::array<std::string_view, 3> kOrders{"Day, month, year", "Month, day, year", "Year, month, day"};
  // The enum value is cast to a list index here and the pick is cast back below, so `kOrders` has
  // to stay in the order of `settings::DateOrder`.
  if (const auto pick = regional_row(b, r.custom, 168, "Date order:", kOrders, static_cast<std::size_t>(r.order),
                                     "regional-order"))
    r.order = static_cast<settings::DateOrder>(*pick);
  constexpr std::array<std::string_view, 2> kClocks{"12-hour (9:41 PM)", "24-hour (21:41)"};
  if (const auto pick = regional_row(b, r.custom, 198, "Clock:", kClocks, r.clock24 ? 1 : 0, "regional-clock"))
    r.clock24 = *pick == 1;
  constexpr std::array<std::string_view, 3> kWeeks{"Sunday", "Monday", "Saturday"};
  // Only 0, 1 and 6 have entries. A stored 6 selects entry 2, and picking entry 2 writes 6 back
  // through the small array below. Any other stored day shows as Sunday but stays as it is until
  // the user picks.
  const std::size_t week = r.week_start == 1 ? 1 : r.week_start == 6 ? 2 : 0;
  if (const auto pick = regional_row(b, r.custom, 228, "First day of the week:", kWeeks, week, "regional-week"))
    r.week_start = std::array<std::uint8_t, 3>{0, 1, 6}[*pick];

  // This is a copy, so the adjustments below shape the example without touching the working
  // settings. The flag is set again because the system's settings may carry a different one, and
  // the day is limited to 6, the last day of a week counted from 0.
  regional::Choice choice = r.custom ? r : regional::system_settings();
  choice.custom = r.custom;
  choice.week_start = std::min<std::uint8_t>(choice.week_start, 6);
  const std::string_view label = i18n::tr("Example:");
  page_text(b, 48, 290, "Example:");
  // Written as the list writes its dates (left-to-right isolated where a right-to-left UI needs it).
  const std::string example = i18n::display_date_time(choice, local_now());
  // The example starts 8 points after the translated label: a label 50 points wide puts it at 48 +
  // 50 + 8 = 106.
  dialogs::paint_line(b, 48 + b.text.width(label) / b.scale + 8, 290, example);
  b.text.paint(b.painter.list, b.at_x(30), b.at_y(320), i18n::tr("Used by the list of downloads and the Scheduler."),
               theme::current_palette()[theme::Role::text_disabled], b.right_to_left);
}

}  // namespace options
