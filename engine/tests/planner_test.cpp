/*
 * Checks how a planner deals out byte ranges of a file to numbered connections and keeps track of
 * what was received and written. A test builds a planner from saved segments, hands out ranges
 * with next_work, reports received bytes with accept and written bytes with commit, then compares
 * the planner's answers. That order matters: accept refuses a connection that owns nothing, and
 * commit goes no further than what accept has claimed. Time is passed in as an argument, so
 * take-overs and pauses are tested by adding milliseconds to one fixed moment, without sleeping.
 */
#include "engine/transfer/planner.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using planner::AcceptStatus;
using planner::Assignment;
using planner::Planner;
using state::SavedSegment;

// An hour past the clock's epoch leaves room for the earlier times used below, such as t0 - 1s.
const auto t0 = planner::Clock::time_point{} + 1h;

// A list is accepted when its segments run from 0 to the file's end without a gap, none is empty,
// and the cursor lies between start and end, both included. An empty list therefore fits only an
// empty file.
TEST(Planner, FromSegmentsChecksCoverage) {
  // A segment reads start, cursor, end, and the cursor is the first byte not yet written: {0, 3,
  // 5} has bytes 0 to 2 on disk and 3 and 4 to come.
  const std::tuple<const char*, std::uint64_t, std::vector<SavedSegment>, bool> cases[] = {
      {"empty list, empty file", 0, {}, true},
      {"empty list, file of 10", 10, {}, false},
      {"gap", 10, {{0, 0, 5}, {6, 6, 10}}, false},
      {"cursor past end", 10, {{0, 11, 10}}, false},
      {"cursor before start", 10, {{0, 0, 5}, {5, 4, 10}}, false},
      {"zero-length segment", 10, {{0, 0, 5}, {5, 5, 5}, {5, 5, 10}}, false},
      {"short of the end", 10, {{0, 0, 9}}, false},
      {"two halves, partly written", 10, {{0, 3, 5}, {5, 10, 10}}, true},
  };
  for (const auto& [name, file_end, segments, ok] : cases) {
    SCOPED_TRACE(name);
    auto p = Planner::from_segments(file_end, 12288, segments);
    ASSERT_EQ(p.has_value(), ok);
    if (ok) {
      // The list comes back unchanged, so a segment already written to its end, {5, 10, 10}, is
      // kept rather than dropped.
      EXPECT_EQ(p->segments(), segments);
    }
  }
}

// The split point is the received position plus half of what remains, rounded down to a multiple
// of 4096. With 1000 received that is 1000 + 49500 = 50500, which rounds to 49152, the same point
// as with nothing received. With 80000 received the half is 10000, below the minimum of 12288, so
// the second connection gets the default Assignment, which means no work.
TEST(Planner, SplitsTheLargestRemainingRange) {
  struct Case {
    const char* name;
    std::uint64_t claimed;  // of the one owned entry [0, 100000)
    Assignment want;
    std::uint64_t owner_keeps_to;
  };
  const Case cases[] = {
      {"half rounded down to 4 KiB", 0, {Assignment::Kind::Work, 0, 49152, 100000, 0}, 49152},
      {"received bytes are not split again", 1000, {Assignment::Kind::Work, 0, 49152, 100000, 0}, 49152},
      {"half below the minimum split", 80000, {}, 100000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto p = Planner::from_segments(100000, 12288, {{0, 0, 100000}}).value();
    ASSERT_EQ(p.next_work(0, std::nullopt, t0).kind, Assignment::Kind::Work);
    if (c.claimed) {
      ASSERT_EQ(p.accept(0, 0, c.claimed, false).bytes, c.claimed);
    }
    EXPECT_EQ(p.next_work(1, std::nullopt, t0), c.want);
    // A split also shortens the owner's entry, so the two ranges meet at the split point and no
    // byte is fetched twice. Without a split the end stays at 100000.
    EXPECT_EQ(p.entries().front().end, c.owner_keeps_to);
  }

  // claimed 1000, half 13000: 14000 rounds down to 12288, below 1000 + 12288, so 14000 is used.
  auto p = Planner::from_segments(27000, 12288, {{0, 0, 27000}}).value();
  p.next_work(0, std::nullopt, t0);
  p.accept(0, 0, 1000, false);
  EXPECT_EQ(p.next_work(1, std::nullopt, t0).from, 14000u);

  // Equal remaining work: the earlier entry is split.
  auto q = Planner::from_segments(200000, 12288, {{0, 0, 100000}, {100000, 100000, 200000}}).value();
  q.next_work(0, std::nullopt, t0);
  q.next_work(1, std::nullopt, t0);
  // Splitting the second entry instead would start at 147456, which is 150000 rounded down to 4
  // KiB.
  EXPECT_EQ(q.next_work(2, std::nullopt, t0).from, 49152u);
}

TEST(Planner, AcceptCommitAndExtension) {
  auto p = Planner::from_segments(30000, 12288, {{0, 0, 10000}, {10000, 10000, 20000}, {20000, 20000, 30000}}).value();
  ASSERT_EQ(p.next_work(0, std::nullopt, t0).to, 10000u);
  ASSERT_EQ(p.next_work(1, std::nullopt, t0).from, 10000u);

  EXPECT_EQ(p.accept(0, 5, 100, false), (planner::Accepted{0, AcceptStatus::NotYours})) << "wrong position";
  EXPECT_EQ(p.accept(7, 0, 100, false), (planner::Accepted{0, AcceptStatus::NotYours})) << "owns nothing";
  // Without leave to run on, the surplus 2000 bytes are cut off at the entry's end, and the caller
  // learns from the count how many were taken.
  EXPECT_EQ(p.accept(0, 0, 12000, false), (planner::Accepted{10000, AcceptStatus::SegmentDone}));

  // Connection 1 owns [10000, 20000) but has received nothing: connection 2 running on merges it.
  auto p2 = Planner::from_segments(30000, 12288, {{0, 0, 10000}, {10000, 10000, 20000}, {20000, 20000, 30000}}).value();
  p2.next_work(0, std::nullopt, t0);
  p2.next_work(1, std::nullopt, t0);
  // The last argument lets a connection run past its own end. The 15000 bytes reach into [10000,
  // 20000), which is joined to connection 0's entry, and because that leaves bytes to receive the
  // status is Continue.
  EXPECT_EQ(p2.accept(0, 0, 15000, true), (planner::Accepted{15000, AcceptStatus::Continue}));
  EXPECT_EQ(p2.accept(1, 10000, 10, false).status, AcceptStatus::NotYours) << "its segment was merged away";
  EXPECT_EQ(p2.accept(0, 15000, 15000, true), (planner::Accepted{15000, AcceptStatus::SegmentDone}));
  EXPECT_EQ(p2.entries().size(), 1u);

  EXPECT_EQ(p2.commit(0, 40000).cursor, 30000u) << "cursor only up to claimed";
  EXPECT_TRUE(p2.all_done());
  EXPECT_EQ(p2.owned_count(), 0u) << "a finished entry is freed";

  auto p3 = Planner::single(100, 1);
  p3.next_work(0, std::nullopt, t0);
  p3.accept(0, 0, 60, false);
  // Written bytes are held to the 60 received, and the entry stays unfinished because 40 of its
  // 100 bytes have yet to arrive.
  auto c = p3.commit(0, 80);
  EXPECT_FALSE(c.finished);
  EXPECT_EQ(c.cursor, 60u);
}

TEST(Planner, TakeOverAndCollapse) {
  auto p = Planner::from_segments(200000, 12288, {{0, 0, 100000}, {100000, 100000, 200000}}).value();
  p.set_steal_after(20ms);
  p.next_work(0, std::nullopt, t0);
  p.next_work(1, std::nullopt, t0);  // owns [100000, 200000), nothing received
  EXPECT_EQ(p.next_work(2, 100000, t0 + 5ms).kind, Assignment::Kind::Work) << "too early: a split instead";
  // Connection 1 has held the segment for 25 ms without a byte, past the 20 ms limit, so a request
  // for position 100000 gets the segment itself, and previous names the connection that lost it.
  auto taken = p.next_work(3, 100000, t0 + 25ms);
  EXPECT_EQ(taken.kind, Assignment::Kind::TakenOver);
  EXPECT_EQ(taken.previous, 1u);

  auto q = Planner::from_segments(200000, 12288, {{0, 0, 100000}, {100000, 100000, 200000}}).value();
  q.next_work(0, std::nullopt, t0);
  q.next_work(1, std::nullopt, t0);
  EXPECT_TRUE(q.collapse_to_connection_zero());
  EXPECT_EQ(q.segments(), (std::vector<SavedSegment>{{0, 0, 200000}}));
  EXPECT_EQ(q.next_work(5, std::nullopt, t0).kind, Assignment::Kind::Nothing) << "no split after a collapse";
}

// An idle connection takes over the rest of a segment from where the owner's bytes stopped: once
// nothing is left to split and the owner has received nothing for steal_after, or, before any
// split, once the owner has paused the quiet gap with no more left than its last burst brought (a
// server that sends in bursts answers a new request at once).
TEST(Planner, TakesTheRestOfAStalledOrPausedSegment) {
  struct Case {
    const char* name;
    std::uint64_t min_split;
    std::uint64_t earlier;       // received by connection 0, of [0, 100000), in a burst at t0 - 500ms
    std::uint64_t received;      // then at t0 + heard_at
    std::chrono::milliseconds heard_at;
    std::chrono::milliseconds asked_at;
    // Passed as next_work's last argument. A call that leaves it out, as in the tests further
    // down, behaves as with true.
    bool take_stalled;
    std::chrono::milliseconds steal_after;
    // Also decides what counts as one burst: pieces closer together than this are added up. Zero
    // switches the early take-over off.
    std::chrono::milliseconds quiet_gap;
    Assignment want;
  };
  const Assignment rest{Assignment::Kind::RestOfStalled, 0, 90000, 100000, 0};
  const Assignment rest_from_half{Assignment::Kind::RestOfStalled, 0, 50000, 100000, 0};
  // 50000 received and 50000 left give a midpoint of 75000, which rounds down to 73728.
  const Assignment split{Assignment::Kind::Work, 0, 73728, 100000, 0};
  // Both delays count from exactly their length, and a rest equal to the last burst still
  // qualifies. Pieces at -500 ms and -499 ms make one burst of 50000, enough for the 50000 left;
  // 500 ms apart, the last burst is only 25000, so the range is split even though 25 ms of silence
  // exceeds steal_after. The 60000 minimum rules out a split, which shows that an owner without
  // any bytes does not lose its rest this way.
  const Case cases[] = {
      {"stalled owner", 12288, 85000, 5000, 0ms, 25ms, true, 20ms, 5ms, rest},
      {"exactly steal_after", 12288, 85000, 5000, 0ms, 20ms, true, 20ms, 5ms, rest},
      {"steal_after not yet gone by", 12288, 85000, 5000, 0ms, 15ms, true, 20ms, 5ms, {}},
      {"paused, the rest within the last burst", 12288, 0, 90000, 0ms, 5ms, true, 20ms, 5ms, rest},
      {"paused less than the quiet gap", 12288, 0, 90000, 0ms, 4ms, true, 20ms, 5ms, {}},
      {"without a quiet gap only steal_after counts", 12288, 0, 90000, 0ms, 15ms, true, 20ms, 0ms, {}},
      {"paused with a split possible: the whole rest", 12288, 0, 50000, 0ms, 6ms, true, 20ms, 5ms, rest_from_half},
      {"one burst over two pieces close together", 12288, 25000, 25000, -499ms, 5ms, true, 20ms, 5ms,
       rest_from_half},
      {"the rest longer than the last burst: split as before", 12288, 25000, 25000, 0ms, 25ms, true, 20ms, 5ms, split},
      {"without a quiet gap: split as before", 12288, 0, 50000, 0ms, 25ms, true, 20ms, 0ms, split},
      {"owner never received anything", 60000, 0, 0, 0ms, 25ms, true, 20ms, 5ms, {}},
      {"all received", 12288, 0, 100000, 0ms, 25ms, true, 20ms, 5ms, {}},
      {"the caller does not take stalled rests", 12288, 0, 90000, 0ms, 25ms, false, 20ms, 5ms, {}},
      {"a zero steal_after never takes a rest", 12288, 0, 90000, 0ms, 25ms, true, 0ms, 5ms, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto p = Planner::from_segments(100000, c.min_split, {{0, 0, 100000}}).value();
    p.set_steal_after(c.steal_after);
    p.set_quiet_gap(c.quiet_gap);
    ASSERT_EQ(p.next_work(0, std::nullopt, t0 - 1s).kind, Assignment::Kind::Work);
    if (c.earlier > 0) {
      ASSERT_EQ(p.accept(0, 0, c.earlier, false, t0 - 500ms).bytes, c.earlier);
    }
    if (c.received > 0) {
      // Continues at c.earlier because accept takes bytes only at the position where the owner's
      // received bytes end.
      ASSERT_EQ(p.accept(0, c.earlier, c.received, false, t0 + c.heard_at).bytes, c.received);
    }
    EXPECT_EQ(p.next_work(1, std::nullopt, t0 + c.asked_at, c.take_stalled), c.want);
  }
}

// One segment of 100000 bytes that connection 0 took at t0; a take-over after 20 ms, a quiet gap of 5 ms.
Planner taken_at_t0() {
  auto p = Planner::from_segments(100000, 12288, {{0, 0, 100000}}).value();
  p.set_steal_after(20ms);
  p.set_quiet_gap(5ms);
  p.next_work(0, std::nullopt, t0);
  return p;
}

// When an idle connection should look again: the quiet gap after the last bytes when they ended a
// burst as long as the rest, steal_after otherwise.
TEST(Planner, NextStallDueFollowsTheLastBurst) {
  auto p = taken_at_t0();
  ASSERT_EQ(p.accept(0, 0, 85000, false, t0).bytes, 85000u);
  // The 100 ms pause exceeds the quiet gap, so a new burst starts at 5000. Had it been added to
  // the 85000, the answer would be t0 + 105ms.
  ASSERT_EQ(p.accept(0, 85000, 5000, false, t0 + 100ms).bytes, 5000u);
  EXPECT_EQ(p.next_stall_due(), t0 + 120ms) << "the rest (10000) is longer than the last burst (5000)";
  ASSERT_EQ(p.accept(0, 90000, 6000, false, t0 + 101ms).bytes, 6000u);
  EXPECT_EQ(p.next_stall_due(), t0 + 106ms) << "one burst of 11000 with 4000 left";
}

// After a take-over the owner keeps what it received and can still write it; what it receives
// beyond is not taken; the state covers the file and counts only written bytes.
TEST(Planner, AStalledOwnerKeepsWhatItReceived) {
  auto p = taken_at_t0();
  ASSERT_EQ(p.accept(0, 0, 90000, false, t0).bytes, 90000u);
  ASSERT_EQ(p.commit(0, 40000).cursor, 40000u);
  EXPECT_EQ(p.next_stall_due(), t0 + 5ms) << "a burst longer than the rest: the quiet gap";

  ASSERT_EQ(p.next_work(1, std::nullopt, t0 + 30ms).kind, Assignment::Kind::RestOfStalled);
  // The owner's entry now ends at its received position, 90000, while its cursor stays at 40000.
  // The 50000 bytes received but not written are thus still to be fetched if the state is saved
  // now.
  EXPECT_EQ(p.segments(), (std::vector<SavedSegment>{{0, 40000, 90000}, {90000, 90000, 100000}}));
  EXPECT_EQ(p.unclaimed_bytes(), 10000u);
  EXPECT_EQ(p.next_stall_due(t0 + 30ms), t0 + 50ms) << "the new owner has received nothing yet";
  // The deadline of t0 + 50ms has passed, but a rest without received bytes cannot be taken, so
  // the answer counts 20 ms from the time asked instead of returning a moment already gone.
  EXPECT_EQ(p.next_stall_due(t0 + 60ms), t0 + 80ms) << "nothing yet, a steal_after later: look again";
  EXPECT_EQ(p.next_work(2, std::nullopt, t0 + 60ms).kind, Assignment::Kind::Nothing)
      << "a new request is waited for, not taken over";
  // The answer is SegmentDone and not NotYours, because connection 0 still owns [0, 90000) until
  // its last bytes are committed.
  EXPECT_EQ(p.accept(0, 90000, 5000, false, t0 + 31ms), (planner::Accepted{0, AcceptStatus::SegmentDone}))
      << "the owner's later bytes are not its own";
  const auto written = p.commit(0, 90000);
  EXPECT_TRUE(written.finished);
  EXPECT_EQ(written.cursor, 90000u);

  EXPECT_EQ(p.accept(1, 90000, 10000, false, t0 + 32ms), (planner::Accepted{10000, AcceptStatus::SegmentDone}));
  EXPECT_FALSE(p.next_stall_due()) << "nothing left to receive";
  EXPECT_TRUE(p.commit(1, 100000).finished);
  EXPECT_TRUE(p.all_done());
  EXPECT_EQ(p.next_work(2, std::nullopt, t0 + 1s).kind, Assignment::Kind::Nothing);
}

TEST(Planner, SlowConnections) {
  auto p = Planner::single(10'000'000, 12288);
  p.next_work(0, std::nullopt, t0);
  // Fields left out keep their defaults: no limit in force and splitting of slow connections on.
  // The cases that differ by one flag show that this flag alone changes the answer.
  planner::SlowCheck base{.others_speed = 1'000'000};
  struct Case {
    const char* name;
    planner::SlowCheck check;
    std::uint64_t speed;
    std::chrono::seconds running;
    bool slow;
  };
  // A quarter of 1000000 is 250000, and a connection at exactly that speed is not slow.
  const Case cases[] = {
      {"under a quarter of the others and far from done", base, 100'000, 3s, true},
      {"too young", base, 100'000, 1s, false},
      {"fast enough", base, 250'000, 3s, false},
      {"own limit in force", {.own_limited = true, .others_speed = 1'000'000}, 100'000, 3s, false},
      {"global limit in force", {.global_limited = true, .others_speed = 1'000'000}, 100'000, 3s, false},
      {"splitting switched off", {.split_slow = false, .others_speed = 1'000'000}, 100'000, 3s, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(p.is_slow_connection(c.check, 0, c.speed, c.running, 0), c.slow);
  }
  // Only 100000 bytes are left, about one second at this speed.
  EXPECT_FALSE(p.is_slow_connection(base, 0, 100'000, 3s, 9'900'000)) << "almost done";
}

// The question whether a new connection would get work must agree with next_work itself.
TEST(Planner, WorkForANewConnectionAgreesWithNextWork) {
  struct Case {
    const char* name;
    std::uint64_t size;
    std::vector<SavedSegment> segments;
    std::vector<std::pair<planner::ConnectionId, std::uint64_t>> received;  // owners, bytes accepted
    bool work;
    std::uint64_t unclaimed;
  };
  // Work exists when an unowned segment has bytes left or half of an owned rest reaches 12288:
  // 25000 gives 12500 and splits, 20000 gives 10000 and does not. With 5000 left in each of two
  // segments, neither can be split, and the work is the unowned one.
  const Case cases[] = {
      {"an empty file", 0, {}, {}, false, 0},
      {"a free untouched file", 100'000, {{0, 0, 100'000}}, {}, true, 100'000},
      {"owned, nothing received: splits", 100'000, {{0, 0, 100'000}}, {{0, 0}}, true, 100'000},
      {"owned, 25000 left: just splits", 100'000, {{0, 0, 100'000}}, {{0, 75'000}}, true, 25'000},
      {"owned, 20000 left: below twice the split", 100'000, {{0, 0, 100'000}}, {{0, 80'000}}, false, 20'000},
      {"owned, all received", 100'000, {{0, 0, 100'000}}, {{0, 100'000}}, false, 0},
      {"a free segment with bytes left", 100'000, {{0, 0, 50'000}, {50'000, 95'000, 100'000}}, {{0, 45'000}}, true,
       10'000},
      {"the free segment is written to its end", 100'000, {{0, 0, 50'000}, {50'000, 100'000, 100'000}},
       {{0, 45'000}}, false, 5'000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto p = Planner::from_segments(c.size, 12288, c.segments).value();
    for (const auto& [owner, bytes] : c.received) {
      const auto got = p.next_work(owner, std::nullopt, t0);
      ASSERT_EQ(got.kind, Assignment::Kind::Work);
      if (bytes > 0) {
        ASSERT_EQ(p.accept(owner, got.from, bytes, false).bytes, bytes);
      }
    }
    EXPECT_EQ(p.has_work_for_new_connection(), c.work);
    EXPECT_EQ(p.unclaimed_bytes(), c.unclaimed);
    // Claimed bytes include those already written when the segments were saved: 45000 received
    // plus 45000 before the saved cursor make 90000 of 100000.
    EXPECT_EQ(p.claimed_bytes(), c.size - c.unclaimed);
    // next_work changes the planner by handing out a range, so it runs on a copy in the very state
    // the question was asked about. Connection 99 owns nothing in any case, which makes it a new
    // connection.
    auto copy = p;
    EXPECT_EQ(copy.next_work(99, std::nullopt, t0).kind != Assignment::Kind::Nothing, c.work);
  }
}

}  // namespace
