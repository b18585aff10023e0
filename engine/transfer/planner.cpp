/*
 * Keeps an ordered table of adjoining byte ranges that together cover the file, with start <=
 * cursor <= claimed <= end in each. A connection gets a range from next_work, reports arriving
 * bytes to accept, which moves `claimed`, and reports finished writes to commit, which moves
 * `cursor` and frees the range at its end. A connection owns at most one entry, because next_work
 * first frees the one it had. Splits and takeovers shorten an owner's entry without telling it; it
 * finds out from the next accept or commit.
 */
#include "engine/transfer/planner.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace planner {
namespace {

void take(Entry& e, ConnectionId c, Clock::time_point now) {
  e.owner = c;
  e.progressed = false;
  e.burst = 0;
  e.since = now;
  e.heard = now;
  e.claimed = e.cursor;
}

// Bytes received but not yet written are forgotten: with cursor 100 and claimed 150, the next
// owner requests from 100 again.
void free_entry(Entry& e) {
  e.owner.reset();
  e.claimed = e.cursor;
  e.progressed = false;
}

Assignment work_for(const Entry& e) {
  return {Assignment::Kind::Work, 0, e.cursor, e.end, e.cursor - e.start};
}

}  // namespace

// A minimum of 0 becomes 1, since otherwise next_work would split a range with nothing left into
// empty pieces.
Planner::Planner(std::vector<Entry> entries, std::uint64_t file_end, std::uint64_t min_split)
    : entries_(std::move(entries)), file_end_(file_end), min_split_(min_split == 0 ? 1 : min_split) {}

std::optional<Planner> Planner::from_segments(std::uint64_t file_end, std::uint64_t min_split,
                                              const std::vector<state::SavedSegment>& segments) {
  std::vector<Entry> entries;
  entries.reserve(segments.size());
  std::uint64_t expected = 0;
  for (const auto& s : segments) {
    // Each segment must start where the one before ended: [0,100) and [100,250) pass for a file of
    // 250, while a second start of 120 is refused. An empty list passes only for an empty file.
    if (s.start != expected || s.cursor < s.start || s.cursor > s.end || s.end <= s.start) return std::nullopt;
    entries.push_back(Entry{.start = s.start, .cursor = s.cursor, .claimed = s.cursor, .end = s.end});
    expected = s.end;
  }
  if (expected != file_end) return std::nullopt;
  return Planner(std::move(entries), file_end, min_split);
}

Planner Planner::single(std::uint64_t size, std::uint64_t min_split) {
  std::vector<Entry> entries;
  if (size > 0) entries.push_back(Entry{.end = size});
  return Planner(std::move(entries), size, min_split);
}

Entry* Planner::owned_by(ConnectionId c) {
  for (auto& e : entries_) {
    if (e.owner == c) return &e;
  }
  return nullptr;
}

const Entry* Planner::owned_by(ConnectionId c) const {
  for (const auto& e : entries_) {
    if (e.owner == c) return &e;
  }
  return nullptr;
}

// An owner that has received bytes of its segment and still has some to receive.
bool Planner::may_take_rest(const Entry& e) const {
  // After take_rest the old owner's entry has claimed == end, so the same rest can't be taken from
  // it twice.
  return steal_after_ > Clock::duration::zero() && e.owner && e.progressed && e.claimed < e.end && e.heard;
}

// When another connection may take the rest of e: once its owner has gone steal_after without
// bytes, or only the quiet gap when its rest is no longer than the burst it last received.
std::optional<Clock::time_point> Planner::rest_due(const Entry& e) const {
  if (!may_take_rest(e)) return std::nullopt;
  return *e.heard + (paused_with_rest_in_burst(e) ? quiet_gap_ : steal_after_);
}

// With 200 KB left after a last burst of 300 KB this holds; with 400 KB left it doesn't, and the
// owner gets the longer steal_after.
bool Planner::paused_with_rest_in_burst(const Entry& e) const {
  return quiet_gap_ > Clock::duration::zero() && e.end - e.claimed <= e.burst;
}

// The rest of entries_[index] from where its owner's bytes stopped goes to c. The owner keeps
// what it received; its entry ends there, so bytes it still gets are beyond its end, as after a
// split.
Assignment Planner::take_rest(std::size_t index, ConnectionId c, Clock::time_point now) {
  Entry& kept = entries_[index];
  const ConnectionId previous = *kept.owner;
  const std::uint64_t from = kept.claimed;
  const std::uint64_t old_end = kept.end;
  // An entry [0,1000) claimed up to 600 becomes [0,600), and c gets [600,1000). Received bytes the
  // old owner hasn't written yet stay inside its entry, so its commits still count.
  kept.end = from;
  Entry rest{.owner = c, .since = now, .heard = now, .start = from, .cursor = from, .claimed = from, .end = old_end};
  // Inserting right behind keeps the table in file order, which merge_next relies on. It may also
  // move the entries, so `kept` must not be used afterwards.
  entries_.insert(entries_.begin() + static_cast<std::ptrdiff_t>(index) + 1, rest);
  return {Assignment::Kind::RestOfStalled, previous, from, old_end, 0};
}

Assignment Planner::next_work(ConnectionId c, std::optional<std::uint64_t> preferred, Clock::time_point now,
                              bool take_stalled) {
  if (entries_.empty()) return {};
  // Done before the search, so that c's own unfinished range is free again and may be handed
  // straight back to it.
  if (Entry* mine = owned_by(c)) free_entry(*mine);

  auto free_with_work = [](const Entry& e) { return !e.owner && e.claimed < e.end; };
  if (preferred) {
    for (auto& e : entries_) {
      if (e.start == *preferred && free_with_work(e)) {
        take(e, c, now);
        return work_for(e);
      }
    }
  }
  for (auto& e : entries_) {
    if (free_with_work(e)) {
      take(e, c, now);
      return work_for(e);
    }
  }
  if (preferred) {
    for (auto& e : entries_) {
      if (e.start != *preferred || !e.owner || e.progressed || e.claimed >= e.end) continue;
      // With a zero steal_after_ this never holds back, so the unstarted segment changes hands at
      // once.
      if (e.since && now - *e.since < steal_after_) continue;
      const ConnectionId previous = *e.owner;
      take(e, c, now);
      Assignment a = work_for(e);
      a.kind = Assignment::Kind::TakenOver;
      a.previous = previous;
      return a;
    }
  }

  // The end of a download from a server that sends in bursts: an owner that has paused with no
  // more left than its last burst brought would bring the rest only with its next burst, a new
  // request at once. Take the whole rest rather than split it; the longest such rest first.
  if (take_stalled) {
    std::optional<std::size_t> paused;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
      const Entry& e = entries_[i];
      // may_take_rest has to be tested before rest_due is dereferenced, because rest_due is empty
      // whenever it fails.
      if (!paused_with_rest_in_burst(e) || !may_take_rest(e) || now < *rest_due(e)) continue;
      if (!paused || e.end - e.claimed > entries_[*paused].end - entries_[*paused].claimed) paused = i;
    }
    if (paused) return take_rest(*paused, c, now);
  }

  // Split the largest remaining range; the earlier entry wins a tie.
  std::size_t best = 0;
  // Any free range with bytes left was handed out above, so the range found here belongs to
  // another connection.
  std::uint64_t best_left = 0;
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    const std::uint64_t left = entries_[i].end - entries_[i].claimed;
    if (left > best_left) {
      best = i;
      best_left = left;
    }
  }
  const std::uint64_t half = best_left / 2;
  if (half >= min_split_) {
    Entry& victim = entries_[best];
    // The split point is rounded down to a multiple of 4096: with claimed 0 and 1000000 left,
    // 500000 becomes 499712. Where rounding would leave the owner less than min_split_, the exact
    // half is used.
    std::uint64_t split = (victim.claimed + half) / 4096 * 4096;
    if (split < victim.claimed + min_split_) split = victim.claimed + half;
    const std::uint64_t old_end = victim.end;
    // The owner's running request isn't changed; accept caps its bytes at this new end.
    victim.end = split;
    Entry fresh{.owner = c, .since = now, .heard = now, .start = split, .cursor = split, .claimed = split, .end = old_end};
    entries_.insert(entries_.begin() + static_cast<std::ptrdiff_t>(best) + 1, fresh);
    return {Assignment::Kind::Work, 0, split, old_end, 0};
  }
  if (!take_stalled) return {};

  // Nothing left to split: the rest of the largest segment whose owner has received nothing for
  // steal_after goes to c. A new request may come sooner than the owner's next bytes.
  std::optional<std::size_t> stalled;
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    const Entry& e = entries_[i];
    if (!may_take_rest(e) || now - *e.heard < steal_after_) continue;
    if (!stalled || e.end - e.claimed > entries_[*stalled].end - entries_[*stalled].claimed) stalled = i;
  }
  if (!stalled) return {};
  return take_rest(*stalled, c, now);
}

std::optional<Clock::time_point> Planner::next_stall_due(Clock::time_point now) const {
  std::optional<Clock::time_point> due;
  for (const auto& e : entries_) {
    auto at = rest_due(e);
    if (!at && steal_after_ > Clock::duration::zero() && e.owner && !e.progressed && e.claimed < e.end && e.since) {
      at = *e.since + steal_after_;
      // Once that time has passed, the next look is set ahead of `now`, so an owner that stays
      // silent doesn't yield a time already gone. With a steal_after of 5 ms the look comes 20 ms
      // later.
      if (*at <= now) at = now + std::max(steal_after_, kUnstartedLook);
    }
    if (at && (!due || *at < *due)) due = at;
  }
  return due;
}

bool Planner::merge_next(std::size_t index) {
  if (index + 1 >= entries_.size()) return false;
  Entry& next = entries_[index + 1];
  // Only whether the neighbour has received bytes counts, not whether it has an owner. An owner
  // still waiting for its first bytes loses the entry, and its next accept answers NotYours.
  if (next.start != entries_[index].end || next.claimed != next.start) return false;
  entries_[index].end = next.end;
  entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(index) + 1);
  return true;
}

Accepted Planner::accept(ConnectionId c, std::uint64_t position, std::uint64_t n, bool may_extend,
                         Clock::time_point now) {
  std::size_t index = 0;
  while (index < entries_.size() && entries_[index].owner != c) ++index;
  // Bytes must continue exactly at `claimed`. This turns away a connection whose entry was taken
  // over or merged away, and bytes that would leave a gap or repeat a stretch.
  if (index == entries_.size() || entries_[index].claimed != position) return {0, AcceptStatus::NotYours};

  auto take_bytes = [&](std::uint64_t want) {
    Entry& e = entries_[index];
    // The end may have moved closer since the request was sent, so fewer bytes than offered can be
    // taken.
    const std::uint64_t got = std::min(want, e.end - e.claimed);
    e.claimed += got;
    if (got > 0) {
      // Bytes after a quiet gap begin a new burst; those arriving sooner add to the current one.
      if (e.heard && now - *e.heard >= quiet_gap_) e.burst = 0;
      e.burst += got;
      e.progressed = true;
      e.heard = now;
    }
    return got;
  };
  std::uint64_t accepted = take_bytes(n);
  if (!may_extend) {
    const Entry& e = entries_[index];
    return {accepted, e.claimed == e.end ? AcceptStatus::SegmentDone : AcceptStatus::Continue};
  }
  while (accepted < n && merge_next(index)) accepted += take_bytes(n - accepted);
  // Example: with claimed 90 in [0,100) and an untouched [100,300) behind it, 30 arriving bytes
  // fill the last 10, merge the neighbour and put 20 there. A range filled exactly also tries to
  // merge, so that the connection can read on.
  const Entry& e = entries_[index];
  if (e.claimed < e.end) return {accepted, AcceptStatus::Continue};
  return {accepted, merge_next(index) ? AcceptStatus::Continue : AcceptStatus::SegmentDone};
}

Committed Planner::commit(ConnectionId c, std::uint64_t upto) {
  Entry* e = owned_by(c);
  // A write may finish after its entry was released or taken over; it then changes nothing and
  // reports not finished.
  if (!e) return {};
  if (e->cursor > e->claimed) {
    std::fputs("planner: a segment's cursor passed its claimed offset\n", stderr);
    std::abort();
  }
  // The cursor never moves back and never passes `claimed`: with cursor 100 and claimed 180, an
  // `upto` of 200 gives 180.
  e->cursor = std::clamp(upto, e->cursor, e->claimed);
  if (e->cursor == e->end) {
    e->owner.reset();
    e->progressed = false;
    return {true, e->cursor};
  }
  return {false, e->cursor};
}

void Planner::release(ConnectionId c) {
  if (Entry* e = owned_by(c)) free_entry(*e);
}

// Turns the table into one range for connection 0, provided it owns the first entry and nothing
// behind that entry is written. Other owners lose their entries along with bytes still unwritten,
// and kNoSplit prevents later splits. Otherwise the table stays as it is, and the answer only
// tells whether connection 0 owns an entry.
bool Planner::collapse_to_connection_zero() {
  if (!entries_.empty() && entries_.front().owner == ConnectionId{0}) {
    bool later_written = false;
    for (std::size_t i = 1; i < entries_.size(); ++i) later_written |= entries_[i].cursor != entries_[i].start;
    if (!later_written) {
      Entry first = entries_.front();
      first.end = file_end_;
      entries_.assign(1, first);
      min_split_ = kNoSplit;
      return true;
    }
  }
  return connection_zero_busy();
}

bool Planner::is_slow_connection(const SlowCheck& check, ConnectionId c, std::uint64_t speed,
                                 Clock::duration running, std::uint64_t position) const {
  if (check.own_limited) return false;
  if (running < std::chrono::seconds(2) || !check.split_slow || check.global_limited) return false;
  const Entry* e = owned_by(c);
  const std::uint64_t remaining = e && position < e->end ? e->end - position : 0;
  // The first test keeps 4 * speed from overflowing. At 100 KB/s a connection is slow only if the
  // others reach more than 400 KB/s and, by the next line, its rest would take over two seconds.
  if (speed >= (std::uint64_t{1} << 62) || 4 * speed >= check.others_speed) return false;
  return static_cast<double>(remaining) / static_cast<double>(std::max<std::uint64_t>(speed, 1)) > 2.0;
}

std::vector<state::SavedSegment> Planner::segments() const {
  std::vector<state::SavedSegment> out;
  out.reserve(entries_.size());
  // Saves `cursor`, not `claimed`, so bytes still on their way to the disk are not recorded as
  // present.
  for (const auto& e : entries_) out.push_back({e.start, e.cursor, e.end});
  return out;
}

void Planner::copy_segments_to(std::vector<state::SavedSegment>& out) const {
  out.clear();
  for (const auto& e : entries_) out.push_back({e.start, e.cursor, e.end});
}

std::uint64_t Planner::written_bytes() const {
  std::uint64_t total = 0;
  for (const auto& e : entries_) total += e.cursor - e.start;
  return total;
}

std::size_t Planner::owned_count() const {
  return static_cast<std::size_t>(std::count_if(entries_.begin(), entries_.end(), [](const Entry& e) { return e.owner.has_value(); }));
}

// Leaves out owners still waiting for the first bytes of their segment, which owned_count
// includes.
std::size_t Planner::active_count() const {
  return static_cast<std::size_t>(
      std::count_if(entries_.begin(), entries_.end(), [](const Entry& e) { return e.owner && e.progressed; }));
}

// Goes by written bytes, so it stays false while the last ones are being written. An empty table
// counts as done.
bool Planner::all_done() const {
  return std::all_of(entries_.begin(), entries_.end(), [](const Entry& e) { return e.cursor == e.end; });
}

bool Planner::connection_zero_busy() const { return owned_by(0) != nullptr; }

bool Planner::has_work_for_new_connection() const {
  std::uint64_t largest = 0;
  for (const auto& e : entries_) {
    if (!e.owner && e.claimed < e.end) return true;
    largest = std::max(largest, e.end - e.claimed);
  }
  // The same test next_work makes before it splits.
  return largest / 2 >= min_split_;
}

std::uint64_t Planner::unclaimed_bytes() const {
  std::uint64_t total = 0;
  for (const auto& e : entries_) total += e.end - e.claimed;
  return total;
}

// Counts from each start, so bytes written before a resume are included. It can fall, because
// freeing an entry drops its unwritten bytes.
std::uint64_t Planner::claimed_bytes() const {
  std::uint64_t total = 0;
  for (const auto& e : entries_) total += e.claimed - e.start;
  return total;
}

}  // namespace planner
