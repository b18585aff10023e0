// The wait for a notification area after a start with the session, and the schedule of memory
// trims while the window is hidden, on a clock the test moves.
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "windows/tray/hidden_start.h"
#include "windows/tray/trim_schedule.h"

namespace {

using namespace std::chrono_literals;
using tray::HiddenStart;
using Outcome = HiddenStart::Outcome;
using Clock = std::chrono::steady_clock;

struct Look {
  std::chrono::milliseconds at;  // since the start
  bool made, visible;
  Outcome want;
};

TEST(HiddenStart, EndsWhenTheIconIsSeenOrAfterThirtySecondsWithoutIt) {
  struct Case {
    const char* name;
    std::vector<Look> looks;
  };
  const Case kCases[] = {
      {"seen at once", {{0ms, true, true, Outcome::shown_in_area}}},
      {"seen after a while", {{0ms, true, false, Outcome::waiting}, {5s, true, true, Outcome::shown_in_area}}},
      {"once a whole second: a look within the second is no check",
       {{0ms, true, false, Outcome::waiting}, {500ms, true, true, Outcome::waiting}, {1s, true, true, Outcome::shown_in_area}}},
      {"no icon at all: minimized after 30 s from the start",
       {{0ms, false, false, Outcome::waiting}, {29s, false, false, Outcome::waiting},
        {30s, false, false, Outcome::minimized}}},
      {"the 30 s count from when the icon was made",
       {{0ms, false, false, Outcome::waiting}, {10s, true, false, Outcome::waiting}, {30s, true, false, Outcome::waiting},
        {39s, true, false, Outcome::waiting}, {40s, true, false, Outcome::minimized}}},
      {"a look after the end is nothing",
       {{0ms, true, true, Outcome::shown_in_area}, {40s, false, false, Outcome::waiting}}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const Clock::time_point start{};
    HiddenStart wait;
    wait.begin(start);
    for (const auto& look : c.looks) {
      SCOPED_TRACE(look.at.count());
      EXPECT_EQ(wait.check(start + look.at, look.made, look.visible), look.want);
    }
  }
}

TEST(HiddenStart, AnIconThatWasSeenAndHasGoneEndsTheWait) {
  const Clock::time_point start{};
  HiddenStart wait;
  wait.begin(start);
  // Seen within a second of an earlier look that is skipped, gone at the next look.
  EXPECT_EQ(wait.check(start, true, false), Outcome::waiting);
  EXPECT_EQ(wait.check(start + 1s, true, true), Outcome::shown_in_area);
  EXPECT_FALSE(wait.active());
  EXPECT_EQ(wait.elapsed_ms(start + 1s), 0);
}

TEST(TrimSchedule, TrimsTwoSecondsAfterHidingThenAtTwoAndTwelveMinutesAndEveryTenAfter) {
  const Clock::time_point hidden{};
  tray::TrimSchedule trims;
  trims.start(hidden);
  std::vector<std::chrono::seconds> done;
  for (auto t = 0s; t <= 1400s; t += 1s) {
    if (trims.due(hidden + t)) done.push_back(t);
  }
  EXPECT_EQ(done, (std::vector<std::chrono::seconds>{2s, 120s, 720s, 1320s}));
  EXPECT_EQ(trims.count(), 4);

  // Shown, and hidden again a minute later: the count starts over at 2 s.
  trims.stop();
  EXPECT_FALSE(trims.due(hidden + 2000s));
  trims.start(hidden + 2060s);
  EXPECT_FALSE(trims.due(hidden + 2061s));
  EXPECT_TRUE(trims.due(hidden + 2062s));
  EXPECT_EQ(trims.count(), 1);
}

}  // namespace
