/*
 * Shows what waits in the App's notice slots and empties a slot once its window has answered true.
 * Each frame goes from the slot to a sized request and on to show_dialog, whose callback paints
 * the body and returns nothing while the window is to stay. The notice window follows its text
 * with a delay: the body keeps the extra height under the window id, and the next call reads it
 * back to size the request.
 */
#include "windows/dialogs/notice_windows.h"
#include "app/slots/window_slots.h"

#include <time.h>

#include <algorithm>
#include <chrono>
#include <functional>

#include "texts/number_texts.h"
#include "texts/ui_language.h"
#include "i18n/placeholders.h"
#include "ui/text/text_measure.h"
#include "ui/widgets/dialog_state.h"
#include "windows/dialogs/dialog_request.h"
#include "windows/dialogs/message_bodies.h"

namespace dialogs {
namespace {

constexpr std::string_view kNoticeId = "notice", kLimitId = "limit-notice";

// The time of day in the local time zone: 15:05 gives "15:05", or in English "3:05 PM", where %-I
// drops the leading zero. localtime_r fills a record of this function's own instead of the one
// localtime shares.
std::string clock_text(std::chrono::system_clock::time_point at, bool english) {
  const std::time_t t = std::chrono::system_clock::to_time_t(at);
  std::tm local{};
  localtime_r(&t, &local);
  char buffer[32] = {};
  std::strftime(buffer, sizeof buffer, english ? "%-I:%M %p" : "%H:%M", &local);
  return buffer;
}

}  // namespace

// 20 characters would give 152 and are raised to 260, 50 give 320, and from 79 on the width stays
// at 480 and the text wraps.
float notice_width(std::string_view message) {
  const auto chars = static_cast<float>(text::characters(message).size());
  return std::clamp(40 + 5.6f * chars, 260.0f, 480.0f);
}

bool notice_window(const app::Notice& notice) {
  const float width = notice_width(notice.text);
  const float grown = grown_height(kNoticeId).value_or(0);
  dialog::DialogRequest request = dialog_request(kNoticeId, notice.title, width, 80 + grown);
  // The callback holds its own copy of the text, so it keeps no reference into the slot.
  const std::string message = notice.text;
  return dialog::show_dialog<bool>(
             request,
             [message, width, grown](dialog::BodyContext& b) -> std::optional<bool> {
               if (message_box_body(b, message, width, kNoticeId, grown)) return true;
               return std::nullopt;
             },
             true)
      .value_or(false);
}

void run_notice_window(app::App& app) {
  // The slot is emptied only after notice_window has returned, since its argument refers to the
  // notice inside the slot.
  if (app.slots->notice && notice_window(*app.slots->notice)) app.slots->notice.reset();
}

std::array<std::string, 2> limit_notice_lines(const app::LimitNotice& notice) {
  const std::string mb = i18n::format_integer(notice.mb), hours = i18n::format_integer(notice.hours);
  const bool english = i18n::catalogue().language_code(i18n::current_language()) == "en";
  const std::string at = clock_text(notice.resume_at, english);
  return {intl::fill_placeholders(i18n::tr("The download limit ({mb} MBytes every {hours} hours) has been reached."),
                                  {{"mb", mb}, {"hours", hours}}),
          intl::fill_placeholders(i18n::tr("Downloads stopped and will resume automatically at {time}."),
                                  {{"time", at}})};
}

bool limit_notice_window(const std::array<std::string, 2>& lines) {
  const dialog::DialogRequest request = dialog_request(kLimitId, "Download limits", 420, 90);
  return dialog::show_dialog<bool>(
             request,
             [lines](dialog::BodyContext& b) -> std::optional<bool> {
               if (limit_notice_body(b, lines)) return true;
               return std::nullopt;
             },
             true)
      .value_or(false);
}

void run_limit_notice_window(app::App& app) {
  if (app.slots->limit_notice && limit_notice_window(limit_notice_lines(*app.slots->limit_notice))) app.slots->limit_notice.reset();
}

}  // namespace dialogs
