#pragma once
// The segment table that the connections of one download share: which byte ranges exist, who works
// on each, how far each was received (`claimed`) and written (`cursor`). It hands out work, splits
// the largest remaining range for an idle connection, lets a connection run on into an untouched
// neighbour, lets a connection take over a segment whose owner never started or the rest of one
// whose owner stalled or paused between bursts, and spots slow connections. Not locked
// itself: only the download's own strand calls it.

#include "engine/files/state.h"

#include <chrono>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

namespace planner {

using Clock = std::chrono::steady_clock;
using ConnectionId = std::uint32_t;

struct Entry {
  std::optional<ConnectionId> owner{};
  std::optional<Clock::time_point> since{};  // when the current owner took it
  std::optional<Clock::time_point> heard{};  // when the owner's bytes were last accepted, or it took it
  std::uint64_t start = 0;
  std::uint64_t cursor = 0;   // written up to here
  std::uint64_t claimed = 0;  // received and passed on for writing up to here
  std::uint64_t end = 0;      // exclusive
  bool progressed = false;    // the owner got bytes accepted since it took the segment
  std::uint64_t burst = 0;    // bytes accepted since the owner last went a quiet gap without any
  bool operator==(const Entry&) const = default;
};

struct Assignment {
  // TakenOver: the whole segment of an owner that never received anything. RestOfStalled: the
  // rest of a segment whose owner stopped receiving; the owner keeps what it received.
  enum class Kind { Work, TakenOver, RestOfStalled, Nothing };
  Kind kind = Kind::Nothing;
  ConnectionId previous = 0;  // TakenOver, RestOfStalled: who owned the segment
  std::uint64_t from = 0;     // where to request from
  std::uint64_t to = 0;       // one past the last byte
  std::uint64_t done = 0;     // bytes of the segment already written
  bool operator==(const Assignment&) const = default;
};

enum class AcceptStatus { Continue, SegmentDone, NotYours };

struct Accepted {
  std::uint64_t bytes = 0;
  AcceptStatus status = AcceptStatus::NotYours;
  bool operator==(const Accepted&) const = default;
};

struct Committed {
  bool finished = false;
  std::uint64_t cursor = 0;
};

// What the slow-connection test needs from the download.
struct SlowCheck {
  bool own_limited = false;     // the download's own limiter has a rate
  bool global_limited = false;  // the global limiter exists and has a rate
  bool split_slow = true;       // the options allow splitting slow connections
  std::uint64_t others_speed = 0;  // the fastest steady speed of the other connections now, bytes per second
};

inline constexpr std::uint64_t kNoSplit = std::numeric_limits<std::uint64_t>::max();

// The shortest spacing of an idle connection's looks at an owner that has received nothing yet.
inline constexpr Clock::duration kUnstartedLook = std::chrono::milliseconds(20);

class Planner {
 public:
  // Nothing when the segments don't cover [0, file_end) contiguously with start <= cursor <= end
  // and no empty segment (the caller then fails with "segments do not cover the file").
  static std::optional<Planner> from_segments(std::uint64_t file_end, std::uint64_t min_split,
                                              const std::vector<state::SavedSegment>& segments);
  // One free segment [0, size), or an empty table for size 0.
  static Planner single(std::uint64_t size, std::uint64_t min_split);

  // How long an owner may go without bytes before another connection takes its segment over (a
  // segment it never started, or when nothing is left to split, the rest of one it stalled on).
  // Zero: an unstarted segment at once, the rest of a stalled or paused one never.
  void set_steal_after(Clock::duration d) { steal_after_ = d; }
  // How long an owner goes without bytes before its last burst counts as ended and the rest of its
  // segment, when no longer than that burst, may go to a new request (see next_work). Zero, the
  // default: never; for transfers whose new request costs more than one round trip.
  void set_quiet_gap(Clock::duration d) { quiet_gap_ = d; }

  // Frees what c owned and gives it work: a free segment, the one starting at preferred_start
  // when its owner never started, half of the largest remaining range, or with take_stalled the
  // rest of a stalled owner's segment once nothing is left to split. Also with take_stalled, and
  // before any split: the rest of a segment whose owner has gone the quiet gap without bytes and
  // has no more left than its last burst brought (a server that sends in bursts and pauses
  // between them answers a new request at once, the owner only with its next burst).
  Assignment next_work(ConnectionId c, std::optional<std::uint64_t> preferred_start, Clock::time_point now,
                       bool take_stalled = true);
  Assignment next_work(ConnectionId c, std::optional<std::uint64_t> preferred_start) {
    return next_work(c, preferred_start, Clock::now());
  }
  // The caller refunds the limiters what was not accepted (all of n on NotYours).
  Accepted accept(ConnectionId c, std::uint64_t position, std::uint64_t n, bool may_extend, Clock::time_point now);
  Accepted accept(ConnectionId c, std::uint64_t position, std::uint64_t n, bool may_extend) {
    return accept(c, position, n, may_extend, Clock::now());
  }
  // When next_work, having found nothing, may find the rest of a stalled or paused segment: the
  // earliest time an owner still receiving goes steal_after without bytes, or the quiet gap when
  // its last burst was as long as its rest. An owner that has received nothing yet (a new request,
  // often one that took over such a rest) may stall once it starts: for it, steal_after after it
  // took the segment, and from then on every steal_after (at least kUnstartedLook) until its bytes
  // come. Nothing when no owner has bytes left to receive, or with a zero steal_after.
  [[nodiscard]] std::optional<Clock::time_point> next_stall_due(Clock::time_point now) const;
  [[nodiscard]] std::optional<Clock::time_point> next_stall_due() const { return next_stall_due(Clock::now()); }
  // Aborts the program when the entry's cursor would pass its claimed offset: a broken invariant.
  Committed commit(ConnectionId c, std::uint64_t written_upto);
  void release(ConnectionId c);
  bool collapse_to_connection_zero();
  [[nodiscard]] bool is_slow_connection(const SlowCheck& check, ConnectionId c, std::uint64_t speed,
                                        Clock::duration running, std::uint64_t position) const;

  [[nodiscard]] std::vector<state::SavedSegment> segments() const;
  // The same into `out`, whose storage is kept when it is large enough.
  void copy_segments_to(std::vector<state::SavedSegment>& out) const;
  // The bytes behind the cursors: what a state file written now would claim.
  [[nodiscard]] std::uint64_t written_bytes() const;
  [[nodiscard]] std::size_t owned_count() const;
  [[nodiscard]] std::size_t active_count() const;
  [[nodiscard]] bool all_done() const;
  [[nodiscard]] bool connection_zero_busy() const;
  // Whether next_work would give a connection that owns nothing some work: a free segment with
  // bytes left, or a remaining range long enough to split.
  [[nodiscard]] bool has_work_for_new_connection() const;
  // Bytes no connection has received yet, and bytes received so far (written or on their way).
  [[nodiscard]] std::uint64_t unclaimed_bytes() const;
  [[nodiscard]] std::uint64_t claimed_bytes() const;
  [[nodiscard]] std::uint64_t min_split() const { return min_split_; }
  [[nodiscard]] std::uint64_t file_end() const { return file_end_; }
  [[nodiscard]] const std::vector<Entry>& entries() const { return entries_; }

 private:
  Planner(std::vector<Entry> entries, std::uint64_t file_end, std::uint64_t min_split);
  Entry* owned_by(ConnectionId c);
  const Entry* owned_by(ConnectionId c) const;
  bool merge_next(std::size_t index);
  [[nodiscard]] bool may_take_rest(const Entry& e) const;
  [[nodiscard]] bool paused_with_rest_in_burst(const Entry& e) const;
  [[nodiscard]] std::optional<Clock::time_point> rest_due(const Entry& e) const;
  Assignment take_rest(std::size_t index, ConnectionId c, Clock::time_point now);

  std::vector<Entry> entries_;
  Clock::duration steal_after_{0};
  Clock::duration quiet_gap_{0};
  std::uint64_t file_end_ = 0;
  std::uint64_t min_split_ = 1;
};

}  // namespace planner
