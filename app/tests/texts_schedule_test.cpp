// The scheduler's texts: the numbered name of a new queue and the wake note with its date and time
// in the regional formats, each kept left to right inside the sentence.
#include <gtest/gtest.h>

#include <string>

#include "texts/tests/texts_env.h"
#include "texts/regional.h"
#include "texts/schedule_texts.h"
#include "i18n/placeholders.h"

namespace {

using settings::DateOrder;

TEST(ScheduleTexts, QueueNameAndWakeNote) {
  zdtest::use_language("en");
  EXPECT_EQ(scheduler::numbered_queue_name(3), "Queue # 3");

  const auto lri = std::string("\u2066"), pdi = std::string("\u2069");
  const regional::DateTime when{{2025, 3, 5}, 17, 4, 9};
  struct Case {
    const char* name;
    regional::Choice choice;
    std::string want;
  };
  const Case cases[] = {
      {"24-hour, day first",
       {true, DateOrder::dmy, true, 1},
       "The computer will be woken on " + lri + "05/03/2025" + pdi + " at " + lri + "17:04:09" + pdi},
      {"12-hour, month first",
       {true, DateOrder::mdy, false, 0},
       "The computer will be woken on " + lri + "03/05/2025" + pdi + " at " + lri + "5:04:09 PM" + pdi},
  };
  const regional::Choice before = regional::current();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    regional::apply(c.choice);
    EXPECT_EQ(wake::wake_note_text(when), c.want);
  }
  regional::apply(before);
}

}  // namespace
