/*
 * Checks how a fetched document is merged into the store by rss::apply_fetch, and how
 * rss::set_fetch_error records a failed attempt. Each test starts from a store with one feed and a
 * rule that takes everything, then applies documents in sequence, because the outcome depends on
 * what earlier reads left in the feed's seen list. The hits returned are the new articles, each
 * paired with the id of the rule that took it.
 */
#include "feeds/rss/feed_merge.h"

#include <gtest/gtest.h>

namespace {

// The number alone fixes the id and address, so the same number in two documents is the same
// article.
rss::Article article(int n, std::string title = {}) {
  if (title.empty()) title = "Item " + std::to_string(n);
  return rss::Article{.id = "id" + std::to_string(n), .title = std::move(title),
                      .torrent = "https://t.test/" + std::to_string(n) + ".torrent"};
}

// Items `from` down to `to`, newest first as feeds list them.
rss::ParsedFeed items(int from, int to) {
  rss::ParsedFeed feed{.title = "Feed"};
  for (int n = from; n >= to; --n) feed.articles.push_back(article(n));
  return feed;
}

rss::Store store_with_feed() {
  rss::Store store;
  store.next_id = 2;
  store.feeds.push_back(rss::Feed{.id = 1, .url = "https://f.test/rss"});
  // With no word condition and no list of feeds, this rule takes whatever it is offered, so an
  // empty result means that nothing was offered.
  store.rules.push_back(rss::Rule{.id = 10, .name = "all", .enabled = true});
  return store;
}

std::vector<std::string> ids(const std::vector<rss::RuleHit>& hits) {
  std::vector<std::string> out;
  for (const auto& hit : hits) out.push_back(hit.article.id);
  return out;
}

TEST(ApplyFetch, FirstReadOnlyMarksSeenThenNewItemsGoToTheRules) {
  rss::Store store = store_with_feed();
  EXPECT_TRUE(rss::apply_fetch(store, 1, items(30, 1), 100).empty());
  const rss::Feed& feed = store.feeds[0];
  EXPECT_EQ(feed.articles.size(), 30u);
  EXPECT_EQ(feed.seen.size(), 30u);
  EXPECT_EQ(feed.title, "Feed");
  EXPECT_EQ(feed.fetched, 100);

  // The document now runs from 32 to 3. Only 32 and 31 are unseen; 2 and 1 are gone from it but
  // stay in the store, which makes 32 articles.
  const auto hits = rss::apply_fetch(store, 1, items(32, 3), 200);
  EXPECT_EQ(ids(hits), (std::vector<std::string>{"id32", "id31"}));
  EXPECT_EQ(feed.seen.size(), 32u);
  EXPECT_EQ(feed.seen[0], "id32");
  // Items the feed dropped stay behind the current ones.
  EXPECT_EQ(feed.articles.size(), 32u);
  EXPECT_EQ(feed.articles.back().id, "id1");
  // The same document again offers nothing.
  EXPECT_TRUE(rss::apply_fetch(store, 1, items(32, 3), 300).empty());
}

TEST(ApplyFetch, ListsStayBounded) {
  rss::Store store = store_with_feed();
  // Of the 250 items the newest 200 are kept, 250 down to 51.
  rss::apply_fetch(store, 1, items(250, 1), 1);
  EXPECT_EQ(store.feeds[0].articles.size(), 200u);
  EXPECT_EQ(store.feeds[0].articles.back().id, "id51");
  // The rounds bring 500 to 251, then 750 to 501, and so on up to 1250. That makes 1250 ids in
  // all, of which the newest 1000 remain, 1250 down to 251.
  for (int round = 1; round <= 4; ++round) rss::apply_fetch(store, 1, items(250 + round * 250, 1 + round * 250), 1 + round);
  EXPECT_EQ(store.feeds[0].seen.size(), 1000u);
  EXPECT_EQ(store.feeds[0].seen.front(), "id1250");
  EXPECT_EQ(store.feeds[0].seen.back(), "id251");
}

// A failed first attempt must not make the first good read flood the rules with old items.
TEST(ApplyFetch, OnlyAGoodReadCountsAsRead) {
  rss::Store store = store_with_feed();
  rss::set_fetch_error(store, 1, "HTTP 503", 50);
  EXPECT_EQ(store.feeds[0].fetched, 50);
  EXPECT_EQ(store.feeds[0].error, "HTTP 503");
  EXPECT_TRUE(rss::apply_fetch(store, 1, items(30, 1), 100).empty());
  EXPECT_FALSE(store.feeds[0].error);
  // An error after a good read keeps the articles and the seen ids, so the next read offers only
  // item 31.
  rss::set_fetch_error(store, 1, "gone", 150);
  EXPECT_EQ(store.feeds[0].articles.size(), 30u);
  EXPECT_EQ(ids(rss::apply_fetch(store, 1, items(31, 1), 200)), (std::vector<std::string>{"id31"}));
  // Removed feeds: results are dropped.
  EXPECT_TRUE(rss::apply_fetch(store, 99, items(3, 1), 300).empty());
  rss::set_fetch_error(store, 99, "x", 300);
}

TEST(ApplyFetch, FirstMatchingRuleTakesEachArticleOnce) {
  rss::Store store = store_with_feed();
  // Rules are tried in order. The first is off, the second is for feed 7, and the third has an
  // expression that does not compile, which counts as a no. So 13 gets the first chance and 14
  // what it leaves.
  store.rules = {
      rss::Rule{.id = 10, .name = "off", .enabled = false},
      rss::Rule{.id = 11, .name = "other feed", .enabled = true, .feeds = {7}},
      rss::Rule{.id = 12, .name = "bad", .enabled = true, .must = "(", .regex = true},
      rss::Rule{.id = 13, .name = "show", .enabled = true, .must = "show", .episodes = "1x1-"},
      rss::Rule{.id = 14, .name = "all", .enabled = true, .feeds = {1}},
  };
  // Uses up the first read, which never yields hits, so that the articles below count as new.
  rss::apply_fetch(store, 1, rss::ParsedFeed{}, 1);
  rss::ParsedFeed next;
  next.articles = {article(1, "Show S01E02 720p"), article(2, "Show.S01E02.REPACK"), article(3, "Other"),
                   rss::Article{.id = "no-link", .title = "Show S01E03"}};
  const auto hits = rss::apply_fetch(store, 1, next, 2);
  // Rule 13 takes the first article and notes S1E2 as done at once. That makes it turn down the
  // second, the same episode, which goes to rule 14 with its own list. The article without a
  // torrent address goes to no rule but is still marked seen.
  const std::vector<rss::RuleHit> want = {{13, next.articles[0]}, {14, next.articles[1]}, {14, next.articles[2]}};
  EXPECT_EQ(hits, want);
  EXPECT_EQ(store.rules[3].done, (std::vector<std::string>{"S1E2"}));
  EXPECT_EQ(store.rules[4].done, (std::vector<std::string>{"S1E2"}));
  EXPECT_EQ(store.feeds[0].seen.size(), 4u);
}

}  // namespace
