/*
 * Draws the wake check box with its note and link, and works out what the note says. On each call
 * wake_row first lets the box change the form, then asks wake_note for the text, colour and link,
 * so a fresh tick shows in the note at once. The moment comes from a copy of the queue with the
 * form's edits applied, which leaves the queue itself unchanged until the form is saved elsewhere.
 * The height wake_row returns tells the caller how far to lower what stands below.
 */
#include "windows/scheduler/wake_row.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "app/actions/project_pages.h"
#include "process/process_values.h"
#include "texts/schedule_texts.h"
#include "texts/ui_language.h"
#include "core/log.h"
#include "store/launch.h"
#include "ui/controls/check_box.h"
#include "ui/controls/control_sense.h"
#include "ui/controls/link.h"
#include "ui/paint/full_text.h"
#include "ui/text/word_wrap.h"
#include "ui/theme/current_theme.h"
#include "ui/widgets/node_table.h"
#include "windows/dialogs/body_parts.h"

namespace scheduler {
namespace {

using platform::WakeSupport;

// A note on two lines: their baselines, and how much lower the separator under them stands.
constexpr float kFirstOfTwo = 256, kTwoPitch = 12, kTwoLower = 6;

constexpr std::string_view kHelpAnchor = "queues-and-scheduler.md#wake-the-computer-to-run-a-queue";

// Flooring to whole days leaves the time of day as the remainder, never negative even for dates
// before 1970. 24 December 2026 20:59:00 splits into that date and 20, 59, 0.
regional::DateTime wall_fields(wake::LocalTime t) {
  const auto day = std::chrono::floor<std::chrono::days>(t);
  const std::chrono::year_month_day ymd{day};
  const std::chrono::hh_mm_ss clock{t - day};
  return {{static_cast<int>(ymd.year()), static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day())},
          static_cast<unsigned>(clock.hours().count()), static_cast<unsigned>(clock.minutes().count()),
          static_cast<unsigned>(clock.seconds().count())};
}

// The moment the computer would be woken for the form as edited, as local wall time.
std::optional<wake::LocalTime> edited_wake_moment(const store::Queue& queue, const QueueForm& form, wake::LocalTime now) {
  // The form is written into a copy: the note follows edits that may still be cancelled, so they
  // must not reach the queue.
  store::Queue copy = queue;
  form_into_queue(form, copy);
  const auto start = wake::next_start(copy.schedule, now);
  if (!start) return std::nullopt;
  return wake::wake_moment(*start, now);
}

// Only a help link gets past the second test to open a page, in the current interface language; a
// power options link ends in a log line.
void follow_link(WakeLink link) {
  // In the test mode neither link leaves the program.
  if (link == WakeLink::none || process::offscreen()) return;
  if (link == WakeLink::help) {
    launch::open_with_system(app::help_page_address(kHelpAnchor, i18n::catalogue().language_code(i18n::current_language())));
    return;
  }
  // Linux has no power-plan switch for wake timers: a wake alarm either can be set or it cannot.
  logging::get("zarodownload::wake").info("wake: there are no power options for wake timers to open");
}

// The caption is English and the caller translates it to measure it. Every link but help yields
// "Change", even none, so none has to be ruled out before asking.
std::string_view link_caption(WakeLink link) { return link == WakeLink::help ? "How to allow it" : "Change"; }

}  // namespace

// Power options that block wake timers don't make the box unusable: the user may tick it and gets
// a note saying what stands in the way.
bool wake_usable(WakeSupport support) {
  return support == WakeSupport::timers_off || support == WakeSupport::battery_off || support == WakeSupport::allowed ||
         support == WakeSupport::not_on_battery;
}

// Supports with a usable box give a note only when a wake is asked for; the others always give
// their reason, since the box can't be ticked to ask.
WakeNote wake_note(const store::Queue& queue, const QueueForm& form, const WakeView& view) {
  // The tick alone is not enough: it stays in the form while the start time is off, and then there
  // is nothing to wake for.
  const bool asked = form.wake && form.start_at_on;
  const auto translated = [](std::string_view english) { return std::string(i18n::tr(english)); };
  switch (view.support) {
    case WakeSupport::timers_off:
      if (asked) return {translated("Windows' power options don't allow wake timers"), true, WakeLink::power_options};
      return {};
    case WakeSupport::battery_off:
      if (asked) return {translated("On battery, Windows' power options don't allow wake timers"), true, WakeLink::power_options};
      return {};
    case WakeSupport::not_on_battery:
      if (asked) return {translated("Windows allows wake timers only while plugged in"), false, WakeLink::power_options};
      return {};
    case WakeSupport::allowed:
      if (!asked) return {};
      // A failure outranks the moment, which would promise a wake that was not set. It is shown as
      // it came, untranslated; an empty error counts as none.
      if (view.last_error && !view.last_error->empty()) return {*view.last_error, true, WakeLink::none};
      if (const auto moment = edited_wake_moment(queue, form, view.now))
        return {wake::wake_note_text(wall_fields(*moment)), false, WakeLink::none};
      return {};
    case WakeSupport::needs_admin:
      return {translated("Only an administrator can allow this"), false, WakeLink::help};
    case WakeSupport::no_alarm:
      return {translated("This computer has no wake alarm that programs can set"), false, WakeLink::none};
    case WakeSupport::mac_admin:
      return {translated("On macOS, only an administrator can schedule a wake"), false, WakeLink::help};
  }
  return {};
}

float wake_row(dialog::BodyContext& b, const store::Queue& queue, QueueForm& form, const WakeView& view) {
  const bool usable = wake_usable(view.support);
  const bool enabled = usable && form.start_at_on;
  // A box that cannot be used shows unticked and leaves the form's value alone.
  bool shown = usable && form.wake;
  const winui::ControlResponse box =
      winui::check_box(b.text, b.at_x(228), b.at_y(229), shown, "Wake the computer to run this queue", enabled);
  // Written back only while the box is enabled. Otherwise a ticked form on an unusable support,
  // drawn unticked, would lose its value just by being shown.
  if (enabled) form.wake = shown;
  if (box.hovered) {
    std::string tip;
    if (enabled) {
      tip = i18n::tr("The computer is woken a minute before the start time and kept awake while the queue runs. Zaro "
                     "Download has to be running (it can wait in the notification area).");
    } else if (usable) {
      tip = i18n::tr("Tick \"Start download at\" first: the computer is woken for the start time");
    } else {
      // Never empty here: each unusable support has a note whatever the form holds.
      tip = wake_note(queue, form, view).text;
    }
    paint::show_tooltip(tip);
  }

  const WakeNote note = wake_note(queue, form, view);
  if (note.text.empty()) return 0;
  const std::string caption = note.link == WakeLink::none ? std::string() : std::string(i18n::tr(link_caption(note.link)));
  // Text is measured in painted units; dividing by the scale brings it back to the layout units
  // that at_x takes.
  const float link_w = caption.empty() ? 0 : b.text.width(caption) / b.scale;
  // Room is kept for the link and a gap of 8 before the note is wrapped: a caption 50 wide leaves
  // 383 - 50 - 8 = 325.
  const float room = std::max(0.0f, caption.empty() ? 383.0f : 383.0f - link_w - 8);
  const auto& colours = theme::current_palette();
  const auto colour = colours[note.second_colour ? theme::Role::warning : theme::Role::text];
  // A note longer than its line goes on a second one, the two a little closer; a longer one is cut
  // at the end of the second, its whole text a tooltip.
  std::vector<std::string> lines = text::wrap_text(b.text.measure(), note.text, std::max(1.0f, b.pt(room)));
  const bool two = lines.size() > 1;
  paint::Label painted;
  float last_w = 0;
  if (!two) {
    painted = paint::label_with_tip(b.painter, b.text, b.at_x(244), b.at_y(257), note.text, colour, b.at_x(244 + room),
                                    paint::full_text_id({"sched-wake-note"}));
    last_w = painted.cut ? room : std::min(room, (painted.rect.right - painted.rect.left) / b.scale);
  } else {
    const text::Rect first = b.text.paint(b.painter.list, b.at_x(244), b.at_y(kFirstOfTwo), lines[0], colour, b.right_to_left);
    // Everything after the first line is joined again, so that the label can cut it at the edge
    // and offer the tooltip; three wrapped lines become lines[0] and "lines[1] lines[2]".
    std::string rest = lines[1];
    for (std::size_t i = 2; i < lines.size(); ++i) rest += " " + lines[i];
    const paint::Label second = paint::label_with_tip(b.painter, b.text, b.at_x(244), b.at_y(kFirstOfTwo + kTwoPitch), rest,
                                                      colour, b.at_x(244 + room), paint::full_text_id({"sched-wake-note"}));
    painted.rect = {std::min(first.left, second.rect.left), first.top, std::max(first.right, second.rect.right),
                    second.rect.bottom};
    painted.cut = second.cut;
    painted.text = lines[0] + " " + second.text;
    // The link follows the last line, so only that line's width counts; a cut line is taken to
    // fill the room.
    last_w = second.cut ? room : std::min(room, (second.rect.right - second.rect.left) / b.scale);
  }
  // Its node names the whole note and shows what was painted (the lines joined).
  dialogs::record_text(painted.rect, note.text, false, painted.cut ? painted.text : note.text);
  const float below = two ? kTwoLower : 0;
  if (caption.empty()) return below;
  // The link shares the baseline of the note's last line: 256 + 12 = 268 with two lines, else 257.
  const float link_y = two ? kFirstOfTwo + kTwoPitch : 257;
  const std::string_view key = note.link == WakeLink::help ? "sched-wake-link-help" : "sched-wake-link-change";
  const bool followed = winui::link(b.text, b.at_x(244 + last_w + 8), b.at_y(link_y), link_caption(note.link), key);
  // The node exists only once the link has been drawn, so this has to come after it. Both keys get
  // one author id, so the link is found by the same name whichever it is.
  if (widgets::NodeTable* table = widgets::current_nodes())
    if (widgets::Node* node = table->recorded(winui::control_id("link", key))) node->author_id = "sched-wake-link";
  if (followed) follow_link(note.link);
  return below;
}

}  // namespace scheduler
