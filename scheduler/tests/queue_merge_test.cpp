// The merge of a queue's list after an edit in the Scheduler window: the user's additions and
// removals apply, and downloads the program added meanwhile stay.
#include "scheduler/queue_merge.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using Ids = std::vector<std::uint64_t>;

TEST(QueueMerge, EditsApplyAndAdditionsMeanwhileStay) {
  struct Case {
    const char* name;
    Ids starting, current, edited, want;
  };
  const Case cases[] = {
      {"c added meanwhile, a removed and d added in the window", {1, 2}, {1, 2, 3}, {2, 4}, {2, 3, 4}},
      {"nothing changed", {1, 2}, {1, 2}, {1, 2}, {1, 2}},
      {"everything removed in the window", {1, 2}, {1, 2}, {}, {}},
      {"a download removed meanwhile stays removed", {1, 2}, {2}, {1, 2}, {2}},
      {"an id added both ways is there once", {1}, {1, 5}, {1, 5}, {1, 5}},
      {"the current order is kept", {1, 2, 3}, {3, 1, 2}, {1, 2, 3}, {3, 1, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(scheduler::merge_queue_items(c.starting, c.current, c.edited), c.want);
  }
}

}  // namespace
