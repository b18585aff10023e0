#pragma once
// What a fetch does to a feed: merging the articles of a successful read (the first read only marks
// them seen) and offering the unseen ones to the rules, or recording a failure. UI thread (the
// store is the application record's).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "feeds/rss/feed_document.h"
#include "store/feed_records.h"

namespace rss {

inline constexpr std::size_t kMaxArticles = 200;
inline constexpr std::size_t kMaxSeen = 1000;

struct RuleHit {
  std::uint64_t rule_id = 0;
  Article article{};
  bool operator==(const RuleHit&) const = default;
};

// Merges a successful read into the feed `feed_id` and returns, in document order, the unseen
// articles with a download address that an enabled rule takes (the first matching rule in list
// order; its `done` list gains the episode). Nothing for a feed that no longer exists or that has
// never been read successfully before: a first read only marks its articles seen.
std::vector<RuleHit> apply_fetch(Store& store, std::uint64_t feed_id, const ParsedFeed& parsed, std::int64_t now);

// A failed attempt: `fetched` moves to now (so the next try waits an interval) and `error` is set;
// the articles, seen ids and the last good read stay. Nothing for a feed that no longer exists.
void set_fetch_error(Store& store, std::uint64_t feed_id, std::string_view error, std::int64_t now);

}  // namespace rss
