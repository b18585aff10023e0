#include <gtest/gtest.h>

#include "store/episode_filter.h"
#include "store/number_text.h"

namespace {

using rss::EpisodeRange;

TEST(EpisodeFilter, Readings) {
  struct Case {
    const char* text;
    std::vector<EpisodeRange> want;
  };
  const Case cases[] = {
      {"1x1-10", {{1, 1, true, 10}}},
      {"1X3", {{1, 3, true, 3}}},
      {"2", {{2, 1, false, 0}}},
      {" 1 x 5 - 8 ; ", {{1, 5, true, 8}}},
      {"3x5-", {{3, 5, false, 0}}},
      {"1x1-10; 2x3; 3x5-", {{1, 1, true, 10}, {2, 3, true, 3}, {3, 5, false, 0}}},
      {";;", {}},
      {"", {}},
      {"4294967295x+1", {{4294967295u, 1, true, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto got = rss::parse_episode_filter(c.text);
    ASSERT_TRUE(got.has_value()) << got.error();
    EXPECT_EQ(*got, c.want);
  }
}

TEST(EpisodeFilter, Refusals) {
  for (const char* item : {"1x10-5", "x5", "1x", "1x-5", "1x+", "a", "1x5-8-9", "4294967296"}) {
    SCOPED_TRACE(item);
    EXPECT_EQ(rss::parse_episode_filter(std::string("2x1; ") + item + " ;"),
              std::unexpected("not an episode filter: " + std::string(item)));
    EXPECT_FALSE(rss::episode_filter_ok(item));
  }
}

TEST(EpisodeFilter, WhatARangeTakes) {
  const auto filter = *rss::parse_episode_filter("1x1-10; 3x5-");
  EXPECT_TRUE(rss::episode_taken(filter, 1, 10));
  EXPECT_FALSE(rss::episode_taken(filter, 1, 11));
  EXPECT_FALSE(rss::episode_taken(filter, 2, 1));
  EXPECT_FALSE(rss::episode_taken(filter, 3, 4));
  EXPECT_TRUE(rss::episode_taken(filter, 3, 5));
  EXPECT_TRUE(rss::episode_taken(filter, 4, 1));
}

TEST(WildcardWords, Table) {
  struct Case {
    std::u32string_view text, word;
    bool want;
  };
  const Case cases[] = {
      {U"abc", U"a*c", true}, {U"ac", U"a*c", true},   {U"abcd", U"a*c", true}, {U"ac", U"a?c", false},
      {U"", U"*", true},      {U"anything", U"*", true}, {U"x", U"", true},     {U"ab", U"abc", false},
      {U"äöü", U"ä?ü", true}, {U"a", U"a*", true},     {U"b", U"a*", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(rss::wildcard_match(c.text, c.word), c.want);
  }
}

TEST(NumberText, Table) {
  EXPECT_EQ(store::read_u32_text("+7"), 7u);
  EXPECT_EQ(store::read_u32_text("4294967295"), 4294967295u);
  for (const char* bad : {"", "+", "-", "-7", " 7", "7a", "4294967296"}) EXPECT_EQ(store::read_u32_text(bad), std::nullopt) << bad;
}

}  // namespace
