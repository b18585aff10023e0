/*
 * Converts HTTP dates between text and UTC seconds. parse offers the text to three readers in
 * turn, one per accepted layout, and the first match fills a Fields record. The readers check only
 * layout and names; to_time then checks ranges, the calendar and the weekday, and a date it
 * refuses is not offered to another reader. Matching is exact in length and letter case, with no
 * trimming. format writes only the first layout.
 */
#include "engine/http/http_date.h"

#include <fmt/format.h>

#include <array>

namespace http_date {
namespace {

using namespace std::chrono;

// The order matters: the index is Fields::weekday, and format indexes this table by ISO weekday
// minus one. Fixed English names keep the result free of the locale.
constexpr std::array<std::string_view, 7> kDays = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
constexpr std::array<std::string_view, 7> kLongDays = {"Monday", "Tuesday",  "Wednesday", "Thursday",
                                                      "Friday", "Saturday", "Sunday"};
constexpr std::array<std::string_view, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

struct Fields {
  int year = 0;
  unsigned month = 0;  // 1..12
  unsigned day = 0;
  int hour = 0, minute = 0, second = 0;
  int weekday = -1;  // 0 = Monday
};

bool digit(char c) { return c >= '0' && c <= '9'; }

// Refuses signs and spaces, so results are never negative. Empty text would give 0 and there is no
// overflow check; callers pass slices of one to four characters.
std::optional<int> number(std::string_view s) {
  int v = 0;
  for (char c : s) {
    if (!digit(c)) return std::nullopt;
    v = v * 10 + (c - '0');
  }
  return v;
}

std::optional<unsigned> month_of(std::string_view s) {
  for (std::size_t i = 0; i < kMonths.size(); ++i) {
    if (kMonths[i] == s) return static_cast<unsigned>(i + 1);
  }
  return std::nullopt;
}

// "08:49:37"
bool read_time(std::string_view s, Fields& f) {
  if (s.size() != 8 || s[2] != ':' || s[5] != ':') return false;
  auto h = number(s.substr(0, 2)), m = number(s.substr(3, 2)), sec = number(s.substr(6, 2));
  if (!h || !m || !sec) return false;
  // Written only once all three parts have been read. Ranges are left to to_time, so "25:00:00"
  // passes here.
  f.hour = *h;
  f.minute = *m;
  f.second = *sec;
  return true;
}

std::optional<Fields> imf_fixdate(std::string_view s) {
  // "Sun, 06 Nov 1994 08:49:37 GMT"
  if (s.size() != 29 || s.substr(3, 2) != ", " || s[7] != ' ' || s[11] != ' ' || s[16] != ' ' ||
      s.substr(25) != " GMT")
    return std::nullopt;
  // For the sample above this ends as weekday 6, day 6, month 11, year 1994. The length check
  // before it keeps every substr in bounds.
  Fields f;
  for (std::size_t i = 0; i < kDays.size(); ++i) {
    if (kDays[i] == s.substr(0, 3)) f.weekday = static_cast<int>(i);
  }
  auto day = number(s.substr(5, 2));
  auto month = month_of(s.substr(8, 3));
  auto year = number(s.substr(12, 4));
  if (f.weekday < 0 || !day || !month || !year || !read_time(s.substr(17, 8), f)) return std::nullopt;
  f.day = static_cast<unsigned>(*day);
  f.month = *month;
  f.year = *year;
  return f;
}

std::optional<Fields> rfc850(std::string_view s) {
  // "Sunday, 06-Nov-94 08:49:37 GMT"
  const auto comma = s.find(',');
  if (comma == std::string_view::npos) return std::nullopt;
  Fields f;
  for (std::size_t i = 0; i < kLongDays.size(); ++i) {
    if (kLongDays[i] == s.substr(0, comma)) f.weekday = static_cast<int>(i);
  }
  if (f.weekday < 0) return std::nullopt;
  // Weekday names differ in length, so offsets are counted from the comma; from there the text is
  // 24 characters long.
  const std::string_view r = s.substr(comma);
  if (r.size() != 24 || r.substr(0, 2) != ", " || r[4] != '-' || r[8] != '-' || r[11] != ' ' ||
      r.substr(20) != " GMT")
    return std::nullopt;
  auto day = number(r.substr(2, 2));
  auto month = month_of(r.substr(5, 3));
  auto year = number(r.substr(9, 2));
  if (!day || !month || !year || !read_time(r.substr(12, 8), f)) return std::nullopt;
  f.day = static_cast<unsigned>(*day);
  f.month = *month;
  // A fixed pivot, independent of today's date: 94 becomes 1994, 70 becomes 1970 and 69 becomes
  // 2069.
  f.year = *year < 70 ? 2000 + *year : 1900 + *year;
  return f;
}

std::optional<Fields> asctime(std::string_view s) {
  // "Sun Nov  6 08:49:37 1994" (the day may also be written "06")
  if (s.size() != 24 || s[3] != ' ' || s[7] != ' ' || s[10] != ' ' || s[19] != ' ') return std::nullopt;
  Fields f;
  for (std::size_t i = 0; i < kDays.size(); ++i) {
    if (kDays[i] == s.substr(0, 3)) f.weekday = static_cast<int>(i);
  }
  auto month = month_of(s.substr(4, 3));
  // number refuses spaces, so a padded day such as " 6" is read from its second character alone.
  std::optional<int> day = s[8] == ' ' ? number(s.substr(9, 1)) : number(s.substr(8, 2));
  auto year = number(s.substr(20, 4));
  if (f.weekday < 0 || !month || !day || !year || !read_time(s.substr(11, 8), f)) return std::nullopt;
  f.day = static_cast<unsigned>(*day);
  f.month = *month;
  f.year = *year;
  return f;
}

std::optional<sys_seconds> to_time(const Fields& f) {
  // No lower bounds are needed for the time, as number yields no negatives. A leap second, written
  // as 60, is refused.
  if (f.year < 1970 || f.year > 9999 || f.hour > 23 || f.minute > 59 || f.second > 59) return std::nullopt;
  const year_month_day ymd{year{f.year}, month{f.month}, day{f.day}};
  // Refuses dates such as 31 February or day 0, and must come before the conversion to days, which
  // needs a valid date.
  if (!ymd.ok()) return std::nullopt;
  const sys_days days{ymd};
  // ISO counts Monday as 1 and Sunday as 7, hence the plus one. 6 November 1994 was a Sunday, so 7
  // matches weekday 6; "Mon" with that date fails.
  if (weekday{days}.iso_encoding() != static_cast<unsigned>(f.weekday + 1)) return std::nullopt;
  return days + hours{f.hour} + minutes{f.minute} + seconds{f.second};
}

}  // namespace

std::optional<sys_seconds> parse(std::string_view text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return std::nullopt;
  }
  std::optional<Fields> f = imf_fixdate(text);
  if (!f) f = rfc850(text);
  if (!f) f = asctime(text);
  if (!f) return std::nullopt;
  return to_time(*f);
}

std::string format(sys_seconds time) {
  // floor rounds towards the past, so times before 1970 work too: -1 second gives 31 December 1969
  // and 23:59:59, not a negative time of day.
  const sys_days days = floor<std::chrono::days>(time);
  const year_month_day ymd{days};
  const hh_mm_ss<seconds> hms{time - days};
  const unsigned wd = weekday{days}.iso_encoding() - 1;
  return fmt::format("{}, {:02} {} {:04} {:02}:{:02}:{:02} GMT", kDays[wd], static_cast<unsigned>(ymd.day()),
                     kMonths[static_cast<unsigned>(ymd.month()) - 1], static_cast<int>(ymd.year()),
                     hms.hours().count(), hms.minutes().count(), hms.seconds().count());
}

}  // namespace http_date
