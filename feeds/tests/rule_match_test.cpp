/*
 * Tests how feed rules are matched against release titles. rule_matches answers yes or no, or an
 * error when the rule itself cannot be read; rule_problem names the faulty part of a rule without
 * needing a title; episode_key_of turns a title's episode marker into the short form that a rule's
 * done list holds. Most tests are tables of cases run through one of these three functions.
 */
#include "feeds/rss/rule_match.h"

#include <gtest/gtest.h>

namespace {

// A rule of plain words; a `must_not` or `episodes` left empty sets no condition.
rss::Rule words(std::string must, std::string must_not = {}, std::string episodes = {}) {
  rss::Rule rule;
  rule.enabled = true;
  rule.must = std::move(must);
  rule.must_not = std::move(must_not);
  rule.episodes = std::move(episodes);
  return rule;
}

// The regex flag covers both patterns, so `must_not` is read as an expression too.
rss::Rule expression(std::string must, std::string must_not = {}) {
  rss::Rule rule = words(std::move(must), std::move(must_not));
  rule.regex = true;
  return rule;
}

TEST(RuleMatches, Cases) {
  struct Case {
    const char* name;
    rss::Rule rule;
    const char* title;
    bool want;
  };
  // The empty `must` takes any title, so only the done list can refuse this one. S02E05 is
  // compared as S2E5, without the leading zeros.
  rss::Rule done = words("");
  done.done = {"S2E5"};
  // A bar separates groups and a group needs all its words: "hdtv 720p|1080p" means hdtv and 720p,
  // or 1080p alone, so "Show hdtv 480p" misses. In the episode filters, "1x5-" has no end and runs
  // on into later seasons, so S02E05 fits, while "2x1-4" stops at episode 4 and misses it. A title
  // without an episode fails any filter that is set.
  const Case cases[] = {
      {"empty rule takes all", words(""), "Anything at all", true},
      {"lone bar never matches", words("|"), "Anything", false},
      {"words are case-blind", words("hdtv HdTv"), "Show HDTV x264", true},
      {"every word of a group", words("hdtv 720p|1080p"), "Show hdtv 480p", false},
      {"any group", words("hdtv 720p|1080p"), "Show 1080p", true},
      {"wildcards", words("s0?e*720"), "show.s01e05.720p", true},
      {"wildcard needs its run", words("s0?e*720"), "show.s01e05.1080p", false},
      {"unicode lower case", words("ÄRGER"), "Großer ärger", true},
      {"must not", words("show", "cam"), "Show CAM", false},
      {"blank must not is met", words("show", "  "), "Show", true},
      {"expression", expression("^show\\.s\\d+"), "SHOW.S01E01", true},
      {"expression must not", expression("show", "(?:cam|ts)$"), "show ts", false},
      {"done episode", done, "Show.S02E05.Proper", false},
      {"later season open range", words("", "", "1x5-"), "Show S02E05 720p", true},
      {"season filter", words("", "", "2"), "Show S02E05 720p", true},
      {"closed range misses", words("", "", "2x1-4"), "Show S02E05 720p", false},
      {"later season filter misses", words("", "", "3"), "Show S02E05 720p", false},
      {"no episode with a filter", words("", "", "1"), "Show special", false},
      {"blanks in the filter", words("", "", " 1 x 2 ; ; 3x4- "), "Show 3x07", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto got = rss::rule_matches(c.rule, c.title);
    // The value may be read only when there is one, so an error ends the whole test here, while a
    // wrong answer below lets the other cases run.
    ASSERT_TRUE(got.has_value()) << got.error();
    EXPECT_EQ(*got, c.want);
  }
}

TEST(RuleMatches, FaultyRulesAnswerWithTheirError) {
  // The compile error wins even when the other condition already failed.
  auto bad_must_not = rss::rule_matches(expression("nothing-here", "(unclosed"), "Show");
  ASSERT_FALSE(bad_must_not.has_value());
  EXPECT_NE(bad_must_not.error().find("missing )"), std::string::npos) << bad_must_not.error();

  // Each filter breaks the form in its own way: "1x8-5" runs backwards, "x5" has no season, "2x"
  // no episode, "1x2-3-4" one dash too many. The error must quote the filter as it was written.
  for (const char* filter : {"1x8-5", "x5", "2x", "1x2-3-4", "1-3", "1x2x3", "a"}) {
    auto got = rss::rule_matches(words("", "", filter), "Show S01E06");
    ASSERT_FALSE(got.has_value()) << filter;
    EXPECT_EQ(got.error(), std::string("not an episode filter: ") + filter);
  }
  // A pathological expression is refused by the size limit, not run.
  auto huge = rss::rule_matches(expression("((a{1,1000}){1,1000}){1,1000}"), "aaaa");
  // The nested counts multiply to a thousand million repeats, so the answer has to be an error,
  // not a slow match.
  EXPECT_FALSE(huge.has_value());
}

// The rules page's message: a pattern that does not compile first, then an episode filter that does
// not read, whatever "Must contain" holds.
TEST(RuleProblem, PatternFirstThenEpisodesWhateverMustHolds) {
  using Kind = rss::RuleProblem::Kind;
  for (const char* must : {"", "show"}) {
    struct Case {
      const char* episodes;
      std::optional<Kind> want;
    };
    // The last filter holds three valid pieces split by semicolons: one episode, a closed range
    // and an open one. "1x" lacks its episode and "ax2" has no number for the season.
    for (const Case c : {Case{"", std::nullopt}, Case{"1x", Kind::episodes}, Case{"ax2", Kind::episodes},
                         Case{"1x2;1x5-8;2x1-", std::nullopt}}) {
      const auto got = rss::rule_problem(words(must, "", c.episodes));
      EXPECT_EQ(got ? std::optional<Kind>(got->kind) : std::nullopt, c.want) << must << " / " << c.episodes;
    }
  }
  rss::Rule both = expression("(");
  // Both parts are now faulty, and only the pattern may be reported.
  both.episodes = "1x";
  const auto got = rss::rule_problem(both);
  ASSERT_TRUE(got);
  EXPECT_EQ(got->kind, Kind::pattern);
  EXPECT_NE(got->error.find("missing )"), std::string::npos) << got->error;
  EXPECT_FALSE(rss::rule_problem(words("(")).has_value()) << "a plain word, not an expression";
  // The first pattern compiles, so the fault must come from `must_not`. value_or avoids reading an
  // empty optional if no problem is reported.
  EXPECT_EQ(rss::rule_problem(expression("ok", "[")).value_or(rss::RuleProblem{}).kind, Kind::pattern);
}

TEST(EpisodeKey, Cases) {
  struct Case {
    const char* title;
    const char* want;
  };
  // The first marker in the title wins, so "Show 2x05 S03E04" gives S2E5, and "S01E02E03" keeps
  // only its first episode. A marker must stand apart from other letters and digits: "1x02p",
  // "ShowS01E02" and "123x04" give an empty key.
  const Case cases[] = {
      {"Show.S01E02", "S1E2"},      {"S01E02E03", "S1E2"},  {"Show S01 E02", "S1E2"}, {"Show S01-E02", "S1E2"},
      {"Show 1x02", "S1E2"},        {"Show 1x02p", ""},     {"ShowS01E02", ""},       {"123x04", ""},
      {"Show 2x05 S03E04", "S2E5"}, {"Nothing here", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(rss::episode_key_of(c.title), c.want) << c.title;
}

}  // namespace
