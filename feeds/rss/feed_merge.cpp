/*
 * Applies the outcome of a fetch to the stored feed. apply_fetch updates the times, the seen ids
 * and the articles, then offers the new articles to the rules; set_fetch_error only notes the
 * failure. Both work on the Store in place.
 */
#include "feeds/rss/feed_merge.h"

#include <algorithm>
#include <unordered_set>

#include "feeds/rss/rule_match.h"

namespace rss {
namespace {

Feed* find_feed(Store& store, std::uint64_t id) {
  const auto it = std::find_if(store.feeds.begin(), store.feeds.end(), [&](const Feed& f) { return f.id == id; });
  return it == store.feeds.end() ? nullptr : &*it;
}

bool watches(const Rule& rule, std::uint64_t feed_id) {
  // A rule with an empty list watches every feed.
  return rule.feeds.empty() || std::find(rule.feeds.begin(), rule.feeds.end(), feed_id) != rule.feeds.end();
}

}  // namespace

std::vector<RuleHit> apply_fetch(Store& store, std::uint64_t feed_id, const ParsedFeed& parsed, std::int64_t now) {
  Feed* feed = find_feed(store, feed_id);
  if (!feed) return {};
  // Only a good read counts: a feed whose first attempts failed still only marks its articles seen.
  const bool read_before = feed->fetched_ok.has_value();
  feed->fetched = now;
  feed->fetched_ok = now;
  feed->error.reset();
  if (!parsed.title.empty()) feed->title = parsed.title;

  // Holds copies, because the strings in feed->seen are moved from below.
  const std::unordered_set<std::string> seen(feed->seen.begin(), feed->seen.end());
  std::vector<const Article*> fresh;
  std::vector<std::string> seen_now;
  std::unordered_set<std::string> parsed_ids;
  for (const Article& article : parsed.articles) {
    parsed_ids.insert(article.id);
    if (seen.contains(article.id)) continue;
    fresh.push_back(&article);
    seen_now.push_back(article.id);
  }
  // New ids go first and old ones fill the rest: with 30 new and 990 old ids, the last 20 old ones
  // fall off.
  for (std::string& id : feed->seen) {
    if (seen_now.size() >= kMaxSeen) break;
    seen_now.push_back(std::move(id));
  }
  if (seen_now.size() > kMaxSeen) seen_now.resize(kMaxSeen);
  feed->seen = std::move(seen_now);

  std::vector<Article> articles(parsed.articles.begin(), parsed.articles.end());
  // An article still in the document replaces its stored version; the others follow until the list
  // holds 200.
  for (Article& old : feed->articles) {
    if (articles.size() >= kMaxArticles) break;
    if (!parsed_ids.contains(old.id)) articles.push_back(std::move(old));
  }
  if (articles.size() > kMaxArticles) articles.resize(kMaxArticles);
  feed->articles = std::move(articles);

  std::vector<RuleHit> hits;
  if (!read_before) return hits;
  for (const Article* article : fresh) {
    // Already marked seen above, so it is not offered again if an address appears later.
    if (article->torrent.empty()) continue;
    for (Rule& rule : store.rules) {
      if (!rule.enabled || !watches(rule, feed_id)) continue;
      const auto taken = rule_matches(rule, article->title);
      // A rule that gives no answer counts as not matching.
      if (!taken || !*taken) continue;
      if (std::string key = episode_key_of(article->title);
          !key.empty() && std::find(rule.done.begin(), rule.done.end(), key) == rule.done.end()) {
        rule.done.push_back(std::move(key));
      }
      hits.push_back(RuleHit{rule.id, *article});
      break;
    }
  }
  return hits;
}

void set_fetch_error(Store& store, std::uint64_t feed_id, std::string_view error, std::int64_t now) {
  Feed* feed = find_feed(store, feed_id);
  if (!feed) return;
  feed->fetched = now;
  feed->error = std::string(error);
}

}  // namespace rss
