/*
 * Lays out and edits the schedule settings of one queue: when it starts and stops, its retries,
 * and what happens when it is done. It runs every frame and writes each control's result straight
 * into the form, while the queue is only read. Option choices and tick boxes in the form decide
 * which other controls are enabled, and values of disabled ones are kept. Column positions are
 * worked out from the translated captions, within limits, so that longer languages still fit.
 * PageMemory carries the state of the date field and time pickers from frame to frame.
 */
#include "windows/scheduler/schedule_page.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <imgui.h>

#include "texts/regional.h"
#include "texts/ui_language.h"
#include "ui/controls/check_box.h"
#include "ui/controls/combo_box.h"
#include "ui/controls/edit_box.h"
#include "ui/controls/number_box.h"
#include "ui/controls/time_picker.h"
#include "ui/paint/full_text.h"
#include "ui/paint/primitives.h"
#include "windows/dialogs/body_parts.h"
#include "windows/pickers/file_picker.h"
#include "windows/pickers/pick_filters.h"
#include "windows/scheduler/date_steps.h"

namespace scheduler {
namespace {

// Joins the request to its answer: the picker is started and its result collected under this same
// key.
constexpr std::string_view kOpenFilePicker = "sched-open-file";

// In points, rounded up, and measured on the translated text, so columns built on it change with
// the language.
float caption_width(const dialog::BodyContext& b, std::string_view english) {
  return std::ceil(b.text.width(i18n::tr(english)) / b.scale);
}

winui::TimeOfDay to_picker(const store::ClockTime& t) { return {t.hour, t.minute, t.second}; }
store::ClockTime from_picker(const winui::TimeOfDay& t) { return {t.hour, t.minute, t.second}; }

// The picker works on a copy in its own type, which is written back every frame. The name has to
// be given right after the picker, since name_last_control applies to the control before it.
void time_field(dialog::BodyContext& b, float x, float top, float bottom, store::ClockTime& time, bool enabled,
                std::string_view salt, std::string_view name, PageMemory& memory) {
  winui::TimeOfDay edited = to_picker(time);
  const regional::Choice regional = regional::current();
  winui::time_picker({b.at_x(x), b.at_y(top), b.at_x(x + 89), b.at_y(bottom)}, edited, enabled, salt, memory.times,
                     winui::TimeClock{.clock24 = regional.clock24, .am = std::string(i18n::tr("AM")), .pm = std::string(i18n::tr("PM"))});
  dialogs::name_last_control(i18n::tr(name));
  time = from_picker(edited);
}

// `chosen` is overwritten on each call and is true just for the frame of the click, so each radio
// button needs its own variable.
void radio(dialog::BodyContext& b, float x, float y, bool selected, bool enabled, std::optional<float> cut,
           std::string_view english, bool& chosen) {
  const auto r = winui::radio_button(b.text, b.at_x(x), b.at_y(y), selected, enabled,
                                     cut ? std::optional(b.at_x(*cut)) : std::nullopt, english);
  chosen = r.clicked && enabled;
}

}  // namespace

void schedule_page(dialog::BodyContext& b, const store::Queue& queue, scheduler::QueueForm& form, const store::Day& today,
                   PageMemory& memory, const WakeView& wake) {
  // D is the date field's left edge. A caption 60 wide would give 317 and is raised to 337; one
  // 120 wide gives 377. R comes to D + 195, the larger of its two terms. The calendar and the
  // field must get the same D and R, because the calendar uses them to tell a press on the field
  // from one outside.
  const float D = std::clamp(caption_width(b, "Once at") + 257, 337.0f, 439.0f);
  const float R = std::max(D + 188, D + 25 + 170);
  // The calendar first: it takes the pointer before the controls it covers.
  calendar_drop_down(b, D, R, form.once_date, today, memory.date);

  // These two buttons just show which kind of queue this is: the one that applies is enabled and
  // selected, the other disabled, and clicks are discarded.
  bool ignored = false;
  radio(b, 228, 51, !queue.sync, !queue.sync, std::nullopt, "One-time downloading", ignored);
  radio(b, 429, 51, queue.sync, queue.sync, std::nullopt, "Periodic synchronization", ignored);
  paint::etched_separator(b.painter, b.at_x(228), b.at_y(71), b.pt(399));
  (void)dialogs::dialog_check(b, 228, 79, form.start_on_startup, "Start download on Zaro Download startup");
  paint::etched_separator(b.painter, b.at_x(228), b.at_y(99), b.pt(399));

  // At the upper limit the time field, 89 wide, ends at 538 + 89 = 627, the page's right edge.
  const float P = std::clamp(caption_width(b, "Start download at") + 250, 382.0f, 538.0f);
  (void)winui::check_box(b.text, b.at_x(228), b.at_y(114), form.start_at_on, "Start download at", true, b.at_x(P));
  time_field(b, P, 108, 132, form.start_time, form.start_at_on, "start-at", "Start download at", memory);

  // The choice is applied after both buttons are drawn. If a click on "Once at" changed the form
  // at once, "Daily" would be drawn unselected in the same frame and neither button would show as
  // chosen.
  bool once_chosen = false, daily_chosen = false;
  radio(b, 235, 144, form.once_on, form.start_at_on, D, "Once at", once_chosen);
  once_date_field(b, D, R, form.once_date, form.start_at_on && form.once_on, memory.date);
  // Moves the weekday columns right to make room for a long "Daily", but not so far that
  // "Saturday" in the last column runs short. With "Daily" 70 wide and "Saturday" 50, the wish is
  // 327 and the limit 336, so the shift is 17. Neither term is under 310, so the shift is not
  // negative.
  const float shift = std::min(std::max(386 - caption_width(b, "Saturday"), 310.0f), std::max(310.0f, caption_width(b, "Daily") + 257)) - 310;
  radio(b, 235, 173, !form.once_on, form.start_at_on, 310 + shift, "Daily", daily_chosen);
  if (once_chosen) form.once_on = true;
  if (daily_chosen) form.once_on = false;
  // The index is also the index into form.days, so the order, Sunday first, must match that array.
  // The days fill three columns downwards, with Saturday alone in the last.
  static constexpr const char* kDays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
  static constexpr float kDayX[] = {310, 310, 310, 420, 420, 420, 531};
  static constexpr float kDayY[] = {173, 189, 205, 173, 189, 205, 173};
  const bool days_on = form.start_at_on && !form.once_on;
  for (std::size_t d = 0; d < 7; ++d) {
    // A caption may reach as far as the next column; Saturday's may reach the page's right edge.
    const float cut = d < 3 ? 420 + shift : d < 6 ? 531 + shift : 627;
    (void)winui::check_box(b.text, b.at_x(kDayX[d] + shift), b.at_y(kDayY[d]), form.days[d], kDays[d], days_on, b.at_x(cut));
  }
  // Warnings: a date already past, or no weekday ticked.
  if (form.start_at_on) {
    std::optional<widgets::RectF> area;
    std::string_view tip;
    // At most one warning applies, as the two cases need opposite values of once_on.
    if (form.once_on && before(form.once_date, today)) {
      area = widgets::RectF{b.at_x(D), b.at_y(141), b.at_x(D + 188), b.at_y(165)};
      tip = "This date has passed: the queue will not start";
    } else if (!form.once_on && std::none_of(form.days.begin(), form.days.end(), [](bool v) { return v; })) {
      area = widgets::RectF{b.at_x(306 + shift), b.at_y(169), b.at_x(627), b.at_y(223)};
      tip = "No day is ticked: the queue will not start";
    }
    if (area) {
      const widgets::RectF placed = widgets::mirror_rect(*area);
      paint::rounded_border(b.painter, placed);
      dialogs::record_text({placed.min_x, placed.min_y, placed.max_x - placed.min_x, placed.max_y - placed.min_y}, i18n::tr(tip));
      // The controls inside the border keep the pointer; the tooltip shows over all of it.
      if (ImGui::IsWindowHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem) &&
          ImGui::IsMouseHoveringRect({placed.min_x, placed.min_y}, {placed.max_x, placed.max_y}))
        paint::show_tooltip(i18n::tr(tip));
    }
  }

  // The returned amount moves just the separator below; the stop controls and all that follow stay
  // at fixed heights.
  const float lower = wake_row(b, queue, form, wake);

  paint::etched_separator(b.painter, b.at_x(229), b.at_y(267 + lower), b.pt(398));
  // One more than for the start row, because this row's box begins at 229 instead of 228.
  const float Q = std::clamp(caption_width(b, "Stop download at") + 251, 384.0f, 538.0f);
  (void)winui::check_box(b.text, b.at_x(229), b.at_y(283), form.stop_at_on, "Stop download at", true, b.at_x(Q));
  time_field(b, Q, 278, 301, form.stop_time, form.stop_at_on, "stop-at", "Stop download at", memory);
  (void)winui::check_box(b.text, b.at_x(229), b.at_y(307), form.retry_on,
                         "Number of retries for each file if downloading failed :", true, b.at_x(541));
  (void)winui::number_box({b.at_x(541), b.at_y(300), b.at_x(589), b.at_y(323)}, form.retries_text, 1, 9999, form.retry_on);
  // The number box has no caption of its own, so it takes the text of the tick box beside it.
  dialogs::name_last_control(i18n::tr("Number of retries for each file if downloading failed :"));
  paint::etched_separator(b.painter, b.at_x(229), b.at_y(330), b.pt(398));
  (void)dialogs::dialog_check(b, 228, 340, form.open_file_on, "Open the following file when done:");
  (void)winui::edit_box({b.at_x(228), b.at_y(358), b.at_x(584), b.at_y(381)}, form.open_path, form.open_file_on, false, false);
  dialogs::name_last_control(i18n::tr("Open the following file when done:"));
  const auto browse = winui::button(b.text, {b.at_x(592), b.at_y(359), b.at_x(613), b.at_y(380)}, "...",
                                    form.open_file_on ? winui::ButtonKind::normal : winui::ButtonKind::disabled, b.scale);
  dialogs::name_last_control(i18n::tr("Open the following file when done"));
  // The picker does not hold up the frame. Its answer is collected below, in whichever later frame
  // it arrives, even if the box has been unticked by then.
  if (browse.clicked && form.open_file_on) {
    winui::pick_file_async(kOpenFilePicker, {.kind = winui::PickKind::OpenFile,
                                             .title = std::string(i18n::tr("Open the following file when done")),
                                             .filters = winui::filters_for(winui::FileKind::Any, "", "")});
  }
  // A chosen file replaces what was typed; a cancelled picker changes nothing.
  if (const auto picked = winui::take_picked_file(kOpenFilePicker); picked && *picked) form.open_path = (*picked)->string();
  (void)dialogs::dialog_check(b, 228, 388, form.hang_up, "Hang up modem when done");
  (void)dialogs::dialog_check(b, 228, 406, form.exit_when_done, "Exit Zaro Download when done");

  // turn_off_choice holds a place in this list, so a different order would change the meaning of a
  // stored choice: 0 shuts down, 1 sleeps, 2 hibernates.
  const std::vector<std::string> actions{std::string(i18n::tr("Shut down")), std::string(i18n::tr("Sleep")),
                                         std::string(i18n::tr("Hibernate"))};
  float widest = 0;
  for (const auto& a : actions) widest = std::max(widest, b.text.width(a) / b.scale);
  // What is left between the end of the caption and the right edge, less a gap of 8. A caption 180
  // wide leaves 627 - 424 - 8 = 195.
  const float room = 627 - (244 + caption_width(b, "Turn off computer when done")) - 8;
  float combo_w = std::max(std::ceil(widest + 24), 119.0f);
  // The combo box gives way to the caption, but not below 119. Its longest entry at 190 asks for
  // 214, and with 195 of room it gets 195, from 432 to 627. If there is less room than 119, it
  // keeps its width and the caption is limited instead.
  if (room >= 119) combo_w = std::min(combo_w, room);
  (void)winui::check_box(b.text, b.at_x(228), b.at_y(424), form.turn_off_on, "Turn off computer when done", true,
                         b.at_x(627 - combo_w));
  const auto chosen = winui::combo_box(b.text, {b.at_x(627 - combo_w), b.at_y(423), b.at_x(627), b.at_y(444)}, actions,
                                       form.turn_off_choice, form.turn_off_on, "turn-off", b.scale);
  dialogs::name_last_control(i18n::tr("Turn off computer when done"));
  form.turn_off_choice = static_cast<std::uint8_t>(chosen.selected);
  (void)dialogs::dialog_check(b, 246, 442, form.force_close, "Force processes to terminate", form.turn_off_on);
}

}  // namespace scheduler
