#include "engine/transfer/hosts_table.h"

#include <gtest/gtest.h>

namespace {

using hosts::Clock;
using hosts::HostsTable;
using std::chrono::seconds;

const Clock::time_point t0{seconds(100'000)};

TEST(HostsTable, SecondRefusalWithinTenMinutesTeachesTheLargerCount) {
  HostsTable table;
  EXPECT_EQ(table.note_refusal("a.example", 4, t0), std::nullopt);
  EXPECT_EQ(table.limit_for("a.example", t0), std::nullopt);
  EXPECT_EQ(table.note_refusal("a.example", 3, t0 + seconds(10)), 4u);
  EXPECT_EQ(table.limit_for("a.example", t0 + seconds(10)), 4u);
}

TEST(HostsTable, ZeroCountsAsOne) {
  HostsTable table;
  (void)table.note_refusal("h", 0, t0);
  EXPECT_EQ(table.note_refusal("h", 0, t0), 1u);
}

TEST(HostsTable, LimitLastsTenMinutesAfterTheLastRefusal) {
  HostsTable table;
  (void)table.note_refusal("h", 2, t0);
  (void)table.note_refusal("h", 2, t0 + seconds(1));
  EXPECT_EQ(table.limit_for("h", t0 + seconds(600)), 2u);  // 599 s after the second
  EXPECT_EQ(table.limit_for("h", t0 + seconds(601)), std::nullopt);
  EXPECT_EQ(table.limit_for("h", t0 + seconds(1)), std::nullopt) << "the stale entry was removed";
}

TEST(HostsTable, RefusalAfterTenMinutesStartsAgain) {
  HostsTable table;
  (void)table.note_refusal("h", 2, t0);
  EXPECT_EQ(table.note_refusal("h", 5, t0 + seconds(600)), std::nullopt);
  EXPECT_EQ(table.note_refusal("h", 1, t0 + seconds(601)), 5u);
}

TEST(HostsTable, WorkingRaisesOnlyExistingEntries) {
  HostsTable table;
  table.note_working("none", 5);
  EXPECT_TRUE(table.snapshot(t0).empty());
  (void)table.note_refusal("h", 3, t0);
  (void)table.note_refusal("h", 3, t0);
  table.note_working("h", 5);
  EXPECT_EQ(table.limit_for("h", t0), 5u);
  table.note_working("h", 2);
  EXPECT_EQ(table.limit_for("h", t0), 5u);
}

TEST(HostsTable, SnapshotListsActiveEntriesSorted) {
  HostsTable table;
  (void)table.note_refusal("single", 3, t0);
  (void)table.note_refusal("old", 3, t0 - seconds(700));
  (void)table.note_refusal("old", 3, t0 - seconds(700));
  for (const char* h : {"b.example", "a.example"}) {
    (void)table.note_refusal(h, 2, t0);
    (void)table.note_refusal(h, 3, t0);
  }
  using Row = std::pair<std::string, std::uint32_t>;
  EXPECT_EQ(table.snapshot(t0), (std::vector<Row>{{"a.example", 3}, {"b.example", 3}}));
}

}  // namespace
