#pragma once
// The user's regional choice as the settings keep it: date order, clock and first weekday, or the
// system's formats.

#include <cstdint>

namespace regional {

// Written as "dmy", "mdy", "ymd".
enum class DateOrder : std::uint8_t { dmy, mdy, ymd };

struct Choice {
  bool custom = false;  // false: the system's formats apply and the rest is kept unused
  DateOrder order = DateOrder::dmy;
  bool clock24 = true;
  std::uint8_t week_start = 1;  // 0 Sunday, 1 Monday, 6 Saturday
  bool operator==(const Choice&) const = default;
};

}  // namespace regional
