// The note under the wake box for the form as edited: the wake moment a minute before the next
// start (the start itself once that minute has begun), nothing without a next start, the timer's
// failure in its place, and the reasons a box cannot be used, which show whatever the form holds.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "texts/regional.h"
#include "texts/schedule_texts.h"
#include "scheduler/queue_form.h"
#include "windows/scheduler/wake_row.h"

namespace {

using namespace std::chrono;
using platform::WakeSupport;
using scheduler::WakeLink;

// Built from a local day count plus a time of day, so no time zone is looked up and the cases give
// the same moments on each machine.
wake::LocalTime at(int y, unsigned m, unsigned d, int h, int min, int s = 0) {
  return wake::LocalTime(local_days(year(y) / month(m) / day(d))) + hours(h) + minutes(min) + seconds(s);
}

TEST(WakeNote, FollowsTheEditedFormAndTheSupport) {
  // A fixed regional choice, so the expected and the actual note are formatted alike. It is shared
  // state that outlives the test, hence the second apply at the end.
  regional::apply({.custom = true, .order = settings::DateOrder::mdy, .clock24 = true, .week_start = 0});
  store::Queue queue{.name = "Evening"};
  // The base form starts once, on Thursday 24 December 2026 at 21:00, with the wake box ticked.
  // The edit runs last, so a case names only what differs from that.
  const auto form_with = [&](auto edit) {
    scheduler::QueueForm form = scheduler::form_from_queue(queue, {2026, 12, 19});
    form.start_at_on = true;
    form.start_time = {21, 0, 0};
    form.once_on = true;
    form.once_date = {2026, 12, 24};
    form.wake = true;
    edit(form);
    return form;
  };
  // Expected texts come from the same formatter the note uses: the cases check which moment is
  // chosen, not how it is worded.
  const auto note = [](int y, unsigned m, unsigned d, unsigned h, unsigned min) {
    return wake::wake_note_text({{y, m, d}, h, min, 0});
  };
  // The rows are filled by position, so a new field has to keep this order. The colour and the
  // link count only in rows that expect a text.
  struct Case {
    const char* what;
    WakeSupport support;
    std::optional<std::string> error;
    scheduler::QueueForm form;
    wake::LocalTime now;
    std::string text;
    bool second;
    WakeLink link;
  };
  const auto keep = [](scheduler::QueueForm&) {};
  // A 21:00 start gives 20:59; at 20:59:30 that minute has already begun, so the note names 21:00
  // itself. 19 December 2026 is a Saturday, and with only days[1] set the next start falls on
  // Monday the 21st.
  const Case cases[] = {
      {"once, days ahead", WakeSupport::allowed, {}, form_with(keep), at(2026, 12, 19, 12, 0), note(2026, 12, 24, 20, 59), false, WakeLink::none},
      {"within the last minute", WakeSupport::allowed, {}, form_with(keep), at(2026, 12, 24, 20, 59, 30), note(2026, 12, 24, 21, 0), false, WakeLink::none},
      {"once date passed", WakeSupport::allowed, {}, form_with(keep), at(2026, 12, 25, 8, 0), "", false, WakeLink::none},
      {"daily without a day", WakeSupport::allowed, {}, form_with([](scheduler::QueueForm& f) { f.once_on = false; f.days = {}; }),
       at(2026, 12, 19, 12, 0), "", false, WakeLink::none},
      {"daily on Mondays", WakeSupport::allowed, {}, form_with([](scheduler::QueueForm& f) { f.once_on = false; f.days = {}; f.days[1] = true; }),
       at(2026, 12, 19, 12, 0), note(2026, 12, 21, 20, 59), false, WakeLink::none},
      {"box unticked", WakeSupport::allowed, {}, form_with([](scheduler::QueueForm& f) { f.wake = false; }), at(2026, 12, 19, 12, 0), "", false, WakeLink::none},
      {"start time off", WakeSupport::allowed, {}, form_with([](scheduler::QueueForm& f) { f.start_at_on = false; }), at(2026, 12, 19, 12, 0), "", false, WakeLink::none},
      {"timer failed", WakeSupport::allowed, "timerfd_settime failed (22)", form_with(keep), at(2026, 12, 19, 12, 0), "timerfd_settime failed (22)", true, WakeLink::none},
      {"needs a right", WakeSupport::needs_admin, {}, form_with([](scheduler::QueueForm& f) { f.wake = false; }), at(2026, 12, 19, 12, 0),
       "Only an administrator can allow this", false, WakeLink::help},
      {"no alarm", WakeSupport::no_alarm, {}, form_with([](scheduler::QueueForm& f) { f.start_at_on = false; }), at(2026, 12, 19, 12, 0),
       "This computer has no wake alarm that programs can set", false, WakeLink::none},
      {"on battery", WakeSupport::battery_off, {}, form_with(keep), at(2026, 12, 19, 12, 0),
       "On battery, Windows' power options don't allow wake timers", true, WakeLink::power_options},
      {"plugged in only", WakeSupport::not_on_battery, {}, form_with(keep), at(2026, 12, 19, 12, 0),
       "Windows allows wake timers only while plugged in", false, WakeLink::power_options},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The queue is passed unedited each time, so whatever differs between the notes comes from the
    // form, the support, the error or the clock.
    const scheduler::WakeNote got = scheduler::wake_note(queue, c.form, {.support = c.support, .last_error = c.error, .now = c.now});
    EXPECT_EQ(got.text, c.text);
    // An empty note is not drawn, so its colour and link are left uncompared.
    if (got.text.empty()) continue;
    EXPECT_EQ(got.second_colour, c.second);
    EXPECT_EQ(got.link, c.link);
  }
  // Supports where a power option stands in the way still leave the box usable; the second loop
  // holds those where it can't be ticked.
  for (const WakeSupport s : {WakeSupport::timers_off, WakeSupport::battery_off, WakeSupport::allowed, WakeSupport::not_on_battery})
    EXPECT_TRUE(scheduler::wake_usable(s));
  for (const WakeSupport s : {WakeSupport::needs_admin, WakeSupport::no_alarm, WakeSupport::mac_admin})
    EXPECT_FALSE(scheduler::wake_usable(s));
  regional::apply({});
}

}  // namespace
