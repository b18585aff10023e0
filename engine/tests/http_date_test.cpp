/*
 * Pins http_date's parse and format to known instants: a table of accepted and refused texts for
 * parse, then one exact output of format and a round trip through both.
 */
#include "engine/http/http_date.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono;

// Midnight UTC of the day plus the time of day, 784111777 seconds after the epoch.
constexpr sys_seconds kNov6 = sys_days{year{1994} / November / 6} + hours{8} + minutes{49} + seconds{37};

TEST(HttpDate, ReadsTheThreeForms) {
  // Two-digit years land on both sides of the century: 70 is 1970, 00 is 2000. The epoch row
  // expects a held zero, which differs from nullopt. 31 Apr 2024 would roll over to 1 May, itself
  // a Wednesday, so a weekday check alone would let it through.
  const std::pair<const char*, std::optional<sys_seconds>> cases[] = {
      {"Sun, 06 Nov 1994 08:49:37 GMT", kNov6},
      {"Sunday, 06-Nov-94 08:49:37 GMT", kNov6},
      {"Sun Nov  6 08:49:37 1994", kNov6},
      {"Sun Nov 06 08:49:37 1994", kNov6},
      {"Thursday, 01-Jan-70 00:00:00 GMT", sys_seconds{}},
      {"Saturday, 01-Jan-00 00:00:00 GMT", sys_days{year{2000} / January / 1}},
      {"Tue, 29 Feb 2028 23:59:59 GMT", sys_days{year{2028} / February / 29} + hours{23} + minutes{59} + seconds{59}},
      // refused
      {"Mon, 06 Nov 1994 08:49:37 GMT", std::nullopt},   // wrong weekday
      {"Sun, 06 Nov 1994 08:49:37 UTC", std::nullopt},   // not GMT
      {"Sun, 6 Nov 1994 08:49:37 GMT", std::nullopt},    // one-digit day
      {"sun, 06 nov 1994 08:49:37 GMT", std::nullopt},   // names are case-sensitive
      {"Sun, 06 Nov 1994 24:00:00 GMT", std::nullopt},
      {"Sun, 06 Nov 1994 08:49:60 GMT", std::nullopt},   // no leap seconds
      {"Wed, 31 Apr 2024 00:00:00 GMT", std::nullopt},   // no such day
      {"Wed, 31 Dec 1969 23:59:59 GMT", std::nullopt},   // before 1970
      {" Sun, 06 Nov 1994 08:49:37 GMT", std::nullopt},  // no trimming
      {"Sun, 06 Nov 1994 08:49:37 GMT ", std::nullopt},
      {"Sun, 06 Nov 1994 08:49:37 G\xc3\x9c", std::nullopt},  // ASCII only
      {"1994-11-06T08:49:37Z", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [text, want] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(http_date::parse(text), want);
  }
}

TEST(HttpDate, FormatsImfFixdate) {
  EXPECT_EQ(http_date::format(kNov6), "Sun, 06 Nov 1994 08:49:37 GMT");
  // 1'700'000'000 is Tue, 14 Nov 2023 22:13:20 GMT. A wrong weekday from format would make parse
  // return nullopt, which never equals a time.
  EXPECT_EQ(http_date::parse(http_date::format(sys_seconds{seconds{1'700'000'000}})), sys_seconds{seconds{1'700'000'000}});
}

}  // namespace
