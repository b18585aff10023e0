#pragma once
// Counts, decimals, percentages, sizes, speeds and durations as the window shows them. With the
// UI language English ("en") numbers are written plainly (ASCII digits, no grouping, a point)
// into fixed English texts; every other language gets its number format and translated unit
// texts. Sizes and speeds count in 1024s and stop at GB; in English their numbers follow the
// numbers locale (LC_ALL, LC_NUMERIC or LANG) while dates and times follow the system's region.
// Any thread.

#include <cstdint>
#include <string>

namespace i18n {

[[nodiscard]] std::string format_integer(std::uint64_t n);
// `digits` fraction digits, rounded from the double's exact value with ties to even.
[[nodiscard]] std::string format_decimal(double value, std::uint32_t digits);
// 0.4567 with 2 digits is 45.67%.
[[nodiscard]] std::string format_percent(double fraction, std::uint32_t digits);
// Bytes, then KB, MB or GB with two fraction digits: "1023 Bytes", "1.50 MB".
[[nodiscard]] std::string format_size(std::uint64_t bytes);
// format_size with two spaces before the unit in English, for columns that line sizes up.
[[nodiscard]] std::string format_size_spaced(std::uint64_t bytes);
// KB, MB or GB with three fraction digits, never bytes.
[[nodiscard]] std::string format_size_precise(std::uint64_t bytes);
// KB/sec below 1 MiB/s, else MB/sec, with three fraction digits.
[[nodiscard]] std::string format_speed(double bytes_per_second);
// "45 sec", "2 min 5 sec", "26 hour(s) 3 min".
[[nodiscard]] std::string format_duration(double seconds);

}  // namespace i18n
