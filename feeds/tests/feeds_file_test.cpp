/*
 * Exercises the feeds file on a real disk, and the store functions that need none. The file tests
 * write a file by hand or through rss::save_feeds, load it again and compare the store, the
 * warning and the can_save flag. They show which contents are repaired, which are set aside under
 * another name, and when saving is refused. The last two tests cover adding and removing feeds and
 * the check interval, in memory.
 */
#include "feeds/rss/feeds_file.h"

#include <gtest/gtest.h>

#include "testing/child_process.h"

namespace {

namespace fs = std::filesystem;

// Each test works in a temporary folder of its own, removed afterwards with whatever was set aside
// in it.
class FeedsFile : public ::testing::Test {
 protected:
  void TearDown() override { fs::remove_all(folder_); }
  fs::path folder_ = fixture::make_temp_folder("feeds-file");
  // Built from folder_, so it must stay declared after it: members are initialised in the order of
  // their declaration.
  fs::path file_ = folder_ / "rss.json";
};

TEST_F(FeedsFile, MissingFileGivesTheDefaults) {
  const auto loaded = rss::load_feeds(file_);
  EXPECT_TRUE(loaded.can_save);
  EXPECT_FALSE(loaded.warning);
  EXPECT_TRUE(loaded.store.feeds.empty());
  EXPECT_TRUE(loaded.store.rules.empty());
  EXPECT_EQ(loaded.store.minutes, 30u);
  EXPECT_EQ(loaded.store.next_id, 1u);
}

TEST_F(FeedsFile, LoadRepairsCounterAndInterval) {
  // Feeds and rules share one counter. The highest id here is 9, so the stored 3 becomes 10; the
  // interval of 2 minutes is raised to 5.
  fixture::write_text_file(file_, R"({"feeds":[{"id":7,"url":"https://a.test/rss"}],
    "rules":[{"id":9,"name":"r","enabled":true}],"minutes":2,"next_id":3})");
  auto loaded = rss::load_feeds(file_);
  EXPECT_EQ(loaded.store.next_id, 10u);
  EXPECT_EQ(loaded.store.minutes, 5u);
  // Keys may be absent. Without feeds and rules the counter is 1, and an interval above the
  // minimum is left as it is.
  fixture::write_text_file(file_, R"({"minutes":45})");
  loaded = rss::load_feeds(file_);
  EXPECT_EQ(loaded.store.minutes, 45u);
  EXPECT_EQ(loaded.store.next_id, 1u);
}

// Files from before the last good read was kept: a feed read once (no error, or seen ids) counts
// as read; one whose attempts all failed does not.
TEST_F(FeedsFile, OlderFilesTellWhetherAFeedWasEverRead) {
  // Feed 1 has no error, so its last attempt was good. Feed 2 failed last time, but its seen ids
  // prove an earlier good read, and 200 stands in for that time. Feed 3 has only a failure and
  // feed 4 was never tried, so neither gets a time.
  fixture::write_text_file(file_, R"({"feeds":[
    {"id":1,"url":"https://a.test/1","fetched":100,"error":null},
    {"id":2,"url":"https://a.test/2","fetched":200,"error":"HTTP 503","seen":["x"]},
    {"id":3,"url":"https://a.test/3","fetched":300,"error":"HTTP 503"},
    {"id":4,"url":"https://a.test/4"}]})");
  const auto feeds = rss::load_feeds(file_).store.feeds;
  ASSERT_EQ(feeds.size(), 4u);
  EXPECT_EQ(feeds[0].fetched_ok, 100);
  EXPECT_EQ(feeds[1].fetched_ok, 200);
  EXPECT_FALSE(feeds[2].fetched_ok);
  EXPECT_FALSE(feeds[3].fetched_ok);
}

TEST_F(FeedsFile, SavedStoreReadsBack) {
  rss::Store store;
  store.next_id = 1;
  ASSERT_TRUE(rss::add_feed(store, "https://a.test/rss").has_value());
  store.rules.push_back(rss::Rule{.id = 2, .name = "Show", .enabled = true, .feeds = {1}, .done = {"S1E2"}});
  store.feeds[0].articles.push_back(rss::Article{.id = "x", .title = "X", .torrent = "magnet:?xt=1"});
  store.log.push_back({1'700'000'000, "X: added by Show"});
  ASSERT_TRUE(rss::save_feeds(store, file_).has_value());
  const std::string text = fixture::read_text_file(file_);
  // Values that are not set are written as null rather than left out.
  EXPECT_NE(text.find("\"fetched\": null,\n      \"error\": null"), std::string::npos) << text;
  EXPECT_NE(text.find("\"size\": null"), std::string::npos) << text;
  // The rule with id 2 was put in by hand, so the counter was saved as 2. Loading repairs it to 3,
  // and the store in memory must be given the same value to compare equal.
  store.next_id = 3;
  EXPECT_EQ(rss::load_feeds(file_).store, store);
}

// A file that is there but can't be used is never replaced by the defaults: it moves to a free
// name (older set-aside files stay), or, when it can't move, saving is refused for the run.
TEST_F(FeedsFile, UnusableFileIsSetAsideUnderAFreeName) {
  fixture::write_text_file(folder_ / "rss.json.bad", "older bad file");
  // This is valid JSON, but a rule without its "enabled" key makes the whole file unusable; the
  // rule is not loaded with a default.
  fixture::write_text_file(file_, R"({"rules":[{"id":1,"name":"no enabled key"}]})");
  auto loaded = rss::load_feeds(file_);
  EXPECT_TRUE(loaded.can_save);
  ASSERT_TRUE(loaded.warning);
  EXPECT_NE(loaded.warning->find("rss.json.bad-2"), std::string::npos) << *loaded.warning;
  EXPECT_TRUE(loaded.store.rules.empty());
  EXPECT_EQ(fixture::read_text_file(folder_ / "rss.json.bad"), "older bad file");
  EXPECT_NE(fixture::read_text_file(folder_ / "rss.json.bad-2").find("no enabled key"), std::string::npos);
  // Setting aside is a move, so nothing is left at the usual place until the next save.
  EXPECT_FALSE(fs::exists(file_));

  // Unreadable (a folder in its place): set aside the same way.
  fs::create_directory(file_);
  fixture::write_text_file(file_ / "inside", "kept");
  loaded = rss::load_feeds(file_);
  EXPECT_TRUE(loaded.can_save);
  ASSERT_TRUE(loaded.warning);
  EXPECT_NE(loaded.warning->find("could not be read"), std::string::npos) << *loaded.warning;
  // The first two names are taken by now, hence the third. The folder moves whole, with the file
  // in it.
  EXPECT_EQ(fixture::read_text_file(folder_ / "rss.json.bad-3" / "inside"), "kept");
}

TEST_F(FeedsFile, FileThatCannotMoveIsNotSavedOver) {
  fixture::write_text_file(file_, "not json");
  fixture::write_text_file(folder_ / "rss.json.bad", "x");
  // Together with "rss.json.bad" this takes 100 names. The search for a free one gives up there,
  // the file stays where it is, and can_save turns false.
  for (int n = 2; n <= 100; ++n) fixture::write_text_file(folder_ / ("rss.json.bad-" + std::to_string(n)), "x");
  const auto loaded = rss::load_feeds(file_);
  EXPECT_FALSE(loaded.can_save);
  ASSERT_TRUE(loaded.warning);
  EXPECT_NE(loaded.warning->find("not saved over"), std::string::npos) << *loaded.warning;
  EXPECT_EQ(fixture::read_text_file(file_), "not json");
}

TEST(Feeds, AddAndRemove) {
  rss::Store store;  // a counter of 0 in memory gives 1
  EXPECT_EQ(rss::add_feed(store, "  https://a.test/rss  "), 1u);
  EXPECT_EQ(store.next_id, 2u);
  EXPECT_EQ(store.feeds[0].url, "https://a.test/rss");
  // An address already in the store gives back its id and uses up no new one, which is why the
  // next new feed gets 2.
  EXPECT_EQ(rss::add_feed(store, "https://a.test/rss"), 1u);
  EXPECT_EQ(store.feeds.size(), 1u);
  // An address needs an http or https scheme; one without a scheme is not completed. The error
  // quotes it.
  for (const char* refused : {"ftp://a.test/rss", "a.test/rss", "magnet:?xt=1", ""}) {
    const auto got = rss::add_feed(store, refused);
    ASSERT_FALSE(got.has_value()) << refused;
    EXPECT_EQ(got.error(), std::string("not a web address: ") + refused);
  }
  EXPECT_EQ(rss::add_feed(store, "http://b.test/feed"), 2u);
  store.rules.push_back(rss::Rule{.id = 3, .name = "only a", .enabled = true, .feeds = {1}});
  // Only the removed id leaves the list. The others keep their order and even their repeats, so
  // {2, 1, 2} becomes {2, 2}.
  store.rules.push_back(rss::Rule{.id = 4, .name = "both", .enabled = true, .feeds = {2, 1, 2}});
  rss::remove_feed(store, 1);
  ASSERT_EQ(store.feeds.size(), 1u);
  EXPECT_TRUE(store.rules[0].feeds.empty());
  EXPECT_EQ(store.rules[1].feeds, (std::vector<std::uint64_t>{2, 2}));
}

TEST(Feeds, DueAfterTheInterval) {
  rss::Store store;
  store.minutes = 0;  // counts as 5
  const std::int64_t interval = rss::check_interval_seconds(store);
  EXPECT_EQ(interval, 300);
  rss::Feed feed;
  EXPECT_TRUE(rss::feed_due(feed, interval, 1000));
  feed.fetched = 1000;
  EXPECT_FALSE(rss::feed_due(feed, interval, 1000));
  EXPECT_FALSE(rss::feed_due(feed, interval, 1299));
  // The end of the interval is inclusive: 1000 + 300 is due, one second earlier is not.
  EXPECT_TRUE(rss::feed_due(feed, interval, 1300));
  EXPECT_TRUE(rss::feed_due(feed, interval, 999));  // clock set back
}

}  // namespace
