/*
 * Turns the text of an MDTM reply into a UTC time and the matching HTTP date string. parse_mdtm
 * checks the length and every character first, so that digits() can convert fixed positions
 * without checks of its own.
 */
#include "engine/ftp/file_time.h"

#include "engine/http/http_date.h"

#include <cctype>

namespace ftp {
namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The caller must have checked that the range lies inside `s` and holds only digits.
int digits(std::string_view s, std::size_t at, std::size_t count) {
  int value = 0;
  for (std::size_t i = at; i < at + count; ++i) value = value * 10 + (s[i] - '0');
  return value;
}

}  // namespace

std::optional<FileTime> parse_mdtm(std::string_view text) {
  while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
  // Fourteen characters are the shortest valid form, and the loop below indexes that many.
  if (text.size() < 14) return std::nullopt;
  for (std::size_t i = 0; i < 14; ++i)
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) return std::nullopt;
  if (text.size() > 14) {  // ".fff": one digit or more
    if (text[14] != '.' || text.size() == 15) return std::nullopt;
    for (std::size_t i = 15; i < text.size(); ++i)
      if (!std::isdigit(static_cast<unsigned char>(text[i]))) return std::nullopt;
  }
  using namespace std::chrono;
  const year_month_day date{year{digits(text, 0, 4)}, month{static_cast<unsigned>(digits(text, 4, 2))},
                            day{static_cast<unsigned>(digits(text, 6, 2))}};
  const int h = digits(text, 8, 2), m = digits(text, 10, 2), s = digits(text, 12, 2);
  // ok() knows month lengths and leap years: 20240229 passes, 20230229 doesn't. A leap second
  // written as 60 is refused.
  if (!date.ok() || h >= 24 || m >= 60 || s >= 60) return std::nullopt;
  const sys_seconds time = sys_days(date) + hours(h) + minutes(m) + seconds(s);
  if (time < sys_seconds{}) return std::nullopt;
  return FileTime{.time = time, .http_date = http_date::format(time)};
}

}  // namespace ftp
