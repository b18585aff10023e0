#include "engine/transfer/hosts_table.h"

#include <gtest/gtest.h>

namespace {

using hosts::Clock;
using hosts::HostsTable;
using std::chrono::seconds;

const Clock::time_point kStart{seconds(100'000)};

TEST(HostsTable, SecondRefusalWithinTenMinutesTeachesTheLargerCount) {
  HostsTable table;
  EXPECT_EQ(table.note_refusal("a.example", 4, kStart), std::nullopt);
  EXPECT_EQ(table.limit_for("a.example", kStart), std::nullopt);
  EXPECT_EQ(table.note_refusal("a.example", 3, kStart + seconds(10)), 4u);
  EXPECT_EQ(table.limit_for("a.example", kStart + seconds(10)), 4u);
}

TEST(HostsTable, ZeroCountsAsOne) {
  HostsTable table;
  (void)table.note_refusal("h", 0, kStart);
  EXPECT_EQ(table.note_refusal("h", 0, kStart), 1u);
}

TEST(HostsTable, LimitLastsTenMinutesAfterTheLastRefusal) {
  HostsTable table;
  (void)table.note_refusal("h", 2, kStart);
  (void)table.note_refusal("h", 2, kStart + seconds(1));
  EXPECT_EQ(table.limit_for("h", kStart + seconds(600)), 2u);  // 599 s after the second
  EXPECT_EQ(table.limit_for("h", kStart + seconds(601)), std::nullopt);
  EXPECT_EQ(table.limit_for("h", kStart + seconds(1)), std::nullopt) << "the stale entry was removed";
}

TEST(HostsTable, RefusalAfterTenMinutesStartsAgain) {
  HostsTable table;
  (void)table.note_refusal("h", 2, kStart);
  EXPECT_EQ(table.note_refusal("h", 5, kStart + seconds(600)), std::nullopt);
  EXPECT_EQ(table.note_refusal("h", 1, kStart + seconds(601)), 5u);
}

TEST(HostsTable, WorkingRaisesOnlyExistingEntries) {
  HostsTable table;
  table.note_working("none", 5);
  EXPECT_TRUE(table.snapshot(kStart).empty());
  (void)table.note_refusal("h", 3, kStart);
  (void)table.note_refusal("h", 3, kStart);
  table.note_working("h", 5);
  EXPECT_EQ(table.limit_for("h", kStart), 5u);
  table.note_working("h", 2);
  EXPECT_EQ(table.limit_for("h", kStart), 5u);
}

TEST(HostsTable, SnapshotListsActiveEntriesSorted) {
  HostsTable table;
  (void)table.note_refusal("single", 3, kStart);
  (void)table.note_refusal("old", 3, kStart - seconds(700));
  (void)table.note_refusal("old", 3, kStart - seconds(700));
  for (const char* h : {"b.example", "a.example"}) {
    (void)table.note_refusal(h, 2, kStart);
    (void)table.note_refusal(h, 3, kStart);
  }
  using Row = std::pair<std::string, std::uint32_t>;
  EXPECT_EQ(table.snapshot(kStart), (std::vector<Row>{{"a.example", 3}, {"b.example", 3}}));
}

TEST(HostsTable, LearnedLimitsAreTheConfirmedOnesNow) {
  HostsTable table;
  (void)hosts::note_refusal(table, "once.example", 4);
  for (const char* h : {"Z.example", "b.example"}) {
    (void)hosts::note_refusal(table, h, 6);
    (void)hosts::note_refusal(table, h, 2);
  }
  EXPECT_EQ(hosts::learned_limits(table),
            (std::vector<hosts::LearnedLimit>{{"Z.example", 6}, {"b.example", 6}}));
}

}  // namespace
