#pragma once
// HTTP dates (RFC 9110 section 5.6.7) in their three forms, ASCII only, always GMT:
//   IMF-fixdate  "Sun, 06 Nov 1994 08:49:37 GMT"
//   RFC 850      "Sunday, 06-Nov-94 08:49:37 GMT"  (two-digit years 70-99 are 19xx, 00-69 20xx)
//   asctime      "Sun Nov  6 08:49:37 1994"
// The weekday must match the date; years run from 1970 to 9999; no leap seconds.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace http_date {

// Nothing for any other text; no white space is trimmed.
[[nodiscard]] std::optional<std::chrono::sys_seconds> parse(std::string_view text);
// The IMF-fixdate form.
[[nodiscard]] std::string format(std::chrono::sys_seconds time);

}  // namespace http_date
