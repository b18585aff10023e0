// The time picker's field rules in both clocks: typed digits fill a field and move on, steps wrap
// around without touching the other fields, the active field stays within the clock's fields.
#include "ui/controls/time_edit.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using winui::TimeEditState;
using winui::TimeOfDay;

// Each case feeds its keys one at a time and checks both the time and the field that is active
// afterwards. Fields count from 0: hours, minutes, seconds, then AM/PM in the 12-hour clock.
TEST(TimeEdit, TypingInBothClocks) {
  struct Case {
    const char* name;
    bool clock24;
    TimeOfDay start;
    unsigned field;
    std::string keys;
    TimeOfDay want;
    unsigned active_after;
  };
  // Two digits complete a field, and a value too large is held at the field's top: 77 gives 23. In
  // the 12-hour clock the half of the day is kept: at 3 PM a 0 is held at 1, giving 13, and a
  // following 8 makes it 20.
  const Case cases[] = {
      {"24-hour: 1, 9 in the hours", true, {0, 0, 0}, 0, "19", {19, 0, 0}, 1},
      {"24-hour: 9, 9 in the minutes", true, {0, 0, 0}, 1, "99", {0, 59, 0}, 2},
      {"24-hour: hours held at 23", true, {0, 0, 0}, 0, "77", {23, 0, 0}, 1},
      {"24-hour: the seconds stay the last field", true, {0, 0, 0}, 2, "42", {0, 0, 42}, 2},
      {"12-hour at 3 PM: 0 gives 1 PM", false, {15, 0, 0}, 0, "0", {13, 0, 0}, 0},
      {"12-hour at 3 PM: 0, 8 gives 8 PM", false, {15, 0, 0}, 0, "08", {20, 0, 0}, 1},
      {"12-hour: 1, 2 in the morning is 0 h", false, {9, 0, 0}, 0, "12", {0, 0, 0}, 1},
      {"12-hour: the seconds move on to AM/PM", false, {0, 0, 0}, 2, "30", {0, 0, 30}, 3},
      {"AM/PM: a in the afternoon", false, {20, 0, 0}, 3, "a", {8, 0, 0}, 3},
      {"AM/PM: P in the morning", false, {8, 0, 0}, 3, "P", {20, 0, 0}, 3},
      {"AM/PM: digits ignored", false, {8, 0, 0}, 3, "5", {8, 0, 0}, 3},
      {"letters ignored in the hours", true, {8, 0, 0}, 0, "x", {8, 0, 0}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TimeOfDay t = c.start;
    // One state serves the whole case, so a second digit can join the first.
    TimeEditState s{"", "picker", c.field};
    for (char k : c.keys) winui::type_time_key(t, s, k, c.clock24);
    EXPECT_EQ(t, c.want);
    EXPECT_EQ(s.active, c.active_after);
  }
}

TEST(TimeEdit, StepsWrapAndMovesStayInTheFields) {
  TimeOfDay t{10, 59, 0};
  winui::step_time_field(t, 1, +1);
  EXPECT_EQ(t, (TimeOfDay{10, 0, 0})) << "Up on minutes at 59 gives 00 without changing the hour";
  // 10 - 11 is -1, which wraps to 23.
  winui::step_time_field(t, 0, -11);
  EXPECT_EQ(t.hour, 23);
  // A step on AM/PM moves the hour by 12 within the day: 23 becomes 11.
  winui::step_time_field(t, 3, +1);
  EXPECT_EQ(t.hour, 11);
  winui::step_time_field(t, 2, -1);
  EXPECT_EQ(t.second, 59);
  // The last field is 2 in the 24-hour clock and 3 in the 12-hour one; a move past either end
  // stays put.
  EXPECT_EQ(winui::moved_time_field(2, +1, true), 2u);
  EXPECT_EQ(winui::moved_time_field(2, +1, false), 3u);
  EXPECT_EQ(winui::moved_time_field(0, -1, false), 0u);
  // Midnight reads as 12 in the 12-hour clock, and its hours have no leading zero, while minutes
  // do.
  EXPECT_EQ(winui::time_field_text({0, 5, 9}, 0, false), "12");
  EXPECT_EQ(winui::time_field_text({13, 5, 9}, 0, false), "1");
  EXPECT_EQ(winui::time_field_text({13, 5, 9}, 0, true), "13");
  EXPECT_EQ(winui::time_field_text({13, 5, 9}, 1, true), "05");
}

}  // namespace
