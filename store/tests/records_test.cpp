// The feeds file's records and the automation answer rows.
#include <gtest/gtest.h>

#include "store/automation_rows.h"
#include "store/feed_records.h"

TEST(FeedRecords, DefaultsRoundTripAndErrors) {
  auto empty = rss::read_store("{}");
  ASSERT_TRUE(empty.has_value());
  EXPECT_EQ(empty->minutes, 30u);
  EXPECT_EQ(empty->next_id, 0u);

  auto minimal = rss::read_store(R"({"feeds": [{"id": 1, "url": "https://f.example/rss", "Title": "skipped"}],
                                     "rules": [{"id": 2, "name": "r", "enabled": true}]})");
  ASSERT_TRUE(minimal.has_value()) << minimal.error().text();
  EXPECT_EQ(minimal->feeds[0].title, "");
  EXPECT_EQ(minimal->feeds[0].fetched, std::nullopt);
  EXPECT_FALSE(minimal->rules[0].regex);
  const std::string written = rss::write_store(*minimal);
  EXPECT_NE(written.find("\"fetched\": null,\n      \"error\": null"), std::string::npos) << written;
  EXPECT_EQ(written.find("Title"), std::string::npos);
  EXPECT_EQ(rss::read_store(written).value(), *minimal);

  rss::Store full;
  full.feeds = {rss::Feed{7, "https://f.example/rss", "T", {rss::Article{"a1", "Show S01E02", "magnet:?xt=1", "p", "d", 99}},
                          {"a0"}, -3, "timed out"}};
  full.rules = {rss::Rule{8, "r", true, "show", "cam", false, "1x2-", {7}, "/tv", true, {"S1E2"}}};
  full.minutes = 15;
  full.next_id = 9;
  full.log = {{1700000000, "fetched"}};
  EXPECT_EQ(rss::read_store(rss::write_store(full)).value(), full);

  struct Case {
    const char* text;
    const char* error;
  };
  const Case failures[] = {
      {R"({"rules": [{"id": 1, "name": "r"}]})", "missing field `enabled`"},
      {R"({"feeds": [{"id": 1, "url": "u", "articles": [{"id": "a", "title": "t"}]}]})", "missing field `torrent`"},
      {R"({"feeds": [{"id": 1, "url": "u", "articles": [{"id": "a", "title": "t", "torrent": "x", "size": -1}]}]})",
       "invalid value"},
      {R"({"minutes": 4294967296})", "invalid value"},
      {R"({"log": [[1]]})", "invalid length"},
      {R"({"log": [[1, "a", 2]]})", "trailing characters"},
      {R"({"rules": [{"id": 1, "name": "r", "enabled": null}]})", "invalid type: null"},
  };
  for (const Case& c : failures) {
    SCOPED_TRACE(c.text);
    auto r = rss::read_store(c.text);
    ASSERT_FALSE(r.has_value());
    EXPECT_NE(r.error().text().find(c.error), std::string::npos) << r.error().text();
  }
}

TEST(AutomationRows, CompactInDeclaredOrder) {
  automation::DownloadInfo d{1, "f.zip", "https://a/f.zip", "/d/f.zip", "Queued", std::nullopt, 0, 0, std::nullopt,
                             "Compressed", std::nullopt};
  EXPECT_EQ(automation::row_text(d),
            R"({"id":1,"file":"f.zip","url":"https://a/f.zip","path":"/d/f.zip","status":"Queued","size":null,)"
            R"("downloaded":0,"speed":0,"added":null,"category":"Compressed"})");
  d.size = 10;
  d.error = "gone";
  EXPECT_TRUE(automation::row_text(d).ends_with(R"("category":"Compressed","error":"gone"})"));
  EXPECT_EQ(automation::row_text(automation::QueueInfo{"Main", true, {1, 2}}), R"({"name":"Main","running":true,"ids":[1,2]})");
  EXPECT_EQ(automation::row_text(automation::CategoryInfo{"Music", "Songs"}), R"({"key":"Music","name":"Songs"})");
  EXPECT_EQ(automation::row_text(automation::SkippedEntry{3, "complete"}), R"({"id":3,"why":"complete"})");
}
