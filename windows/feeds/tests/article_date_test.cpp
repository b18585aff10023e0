// The dates feeds give their articles: the forms RSS and Atom write them in read as points in time
// (zones, two-digit years and dates alone among them) and texts of no such form refused, as a
// table; then the same moment written in several UI languages with the month's own name and the
// language's digits, on the clock asked for.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

#include "windows/feeds/article_date.h"

namespace {

using namespace std::chrono;
using feedsdlg::ArticleTime;

constexpr sys_seconds at(int y, unsigned m, unsigned d, int hh = 0, int mm = 0, int ss = 0) {
  return sys_days{year{y} / month{m} / day{d}} + hours{hh} + minutes{mm} + seconds{ss};
}

TEST(ArticleDate, ReadsTheFormsFeedsWrite) {
  struct Case {
    const char* text;
    std::optional<ArticleTime> want;
  };
  const Case cases[] = {
      {"Tue, 08 Dec 2026 21:30:00 +0000", ArticleTime{at(2026, 12, 8, 21, 30)}},
      {"Tue, 08 Dec 2026 21:30:00 GMT", ArticleTime{at(2026, 12, 8, 21, 30)}},
      {"Tue, 8 Dec 2026 16:30:00 EST", ArticleTime{at(2026, 12, 8, 21, 30)}},
      {"Tue, 08 Dec 2026 23:30:00 +0200", ArticleTime{at(2026, 12, 8, 21, 30)}},
      {"08 December 2026 21:30 -0130", ArticleTime{at(2026, 12, 8, 23, 0)}},
      {"Mon, 5 Oct 26 07:05:09 Z", ArticleTime{at(2026, 10, 5, 7, 5, 9)}},
      {"  Mon, 05 Oct 1998 07:05 UT ", ArticleTime{at(1998, 10, 5, 7, 5)}},
      {"05 oct 2026", ArticleTime{at(2026, 10, 5), false}},
      {"2026-12-08T21:30:00Z", ArticleTime{at(2026, 12, 8, 21, 30)}},
      {"2026-12-08T22:30:00.250+01:00", ArticleTime{at(2026, 12, 8, 21, 30)}},
      {"2026-12-08 21:30:00", ArticleTime{at(2026, 12, 8, 21, 30)}},
      {"2026-12-18", ArticleTime{at(2026, 12, 18), false}},
      {"2024-02-29", ArticleTime{at(2024, 2, 29), false}},
      // None of the forms, or no such day.
      {"", std::nullopt},
      {"yesterday", std::nullopt},
      {"2026-02-30", std::nullopt},
      {"31 Nov 2026", std::nullopt},
      {"Tue, 08 Dec 2026 25:30:00 GMT", std::nullopt},
      {"Tue, 08 Dec 2026 21:30:00 Somewhere", std::nullopt},
      {"2026-12-08T21:30:00Z and more", std::nullopt},
      {"08 Dec 202", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(feedsdlg::parse_article_date(c.text), c.want);
  }
}

TEST(ArticleDate, WrittenInTheUiLanguageWithItsMonthsAndDigits) {
  struct Case {
    const char* language;
    bool has_time;
    std::optional<bool> clock24;
    std::string want;
  };
  const Case cases[] = {
      {"en", true, std::nullopt, "Dec 8, 2026, 9:30\u202fPM"},
      {"en", true, true, "Dec 8, 2026, 21:30"},
      {"de", true, std::nullopt, "8. Dez. 2026, 21:30"},
      {"fr", false, std::nullopt, "8 d\u00e9c. 2026"},
      {"ja", true, std::nullopt, "2026\u5e7412\u67088\u65e5 21:30"},
      {"zh-hans", false, std::nullopt, "2026\u5e7412\u67088\u65e5"},
      {"he", false, std::nullopt, "8 \u05d1\u05d3\u05e6\u05de\u05f3 2026"},
      // Arabic-Indic digits, as the rest of the window writes numbers in Arabic.
      {"ar", false, std::nullopt, "\u0668 \u062f\u064a\u0633\u0645\u0628\u0631 \u0662\u0660\u0662\u0666"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    const ArticleTime time{at(2026, 12, 8, 21, 30), c.has_time};
    EXPECT_EQ(feedsdlg::format_article_date(time, c.language, "UTC", c.clock24), c.want);
  }
  // A date alone stays the day written, wherever the user is.
  EXPECT_EQ(feedsdlg::format_article_date({at(2026, 12, 8), false}, "en", "America/Los_Angeles"), "Dec 8, 2026");
  EXPECT_EQ(feedsdlg::format_article_date({at(2026, 12, 8, 21, 30)}, "en", "Asia/Tokyo", true), "Dec 9, 2026, 06:30");
}

}  // namespace
