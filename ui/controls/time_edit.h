#pragma once
// The time picker's editing rules on a time of day, field by field (0 hours, 1 minutes, 2 seconds,
// 3 AM/PM in the 12-hour clock): steps wrap around, the active field moves within the fields, and
// typed digits fill a field and move on after two. The edit state is shared by the pickers of one
// page, so that one field at a time is active. Pure; any thread.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace winui {

struct TimeOfDay {
  std::uint8_t hour = 0, minute = 0, second = 0;  // 0..23, 0..59, 0..59
  bool operator==(const TimeOfDay&) const = default;
};

struct TimeEditState {
  std::string typed;                 // digits typed into the active field so far
  std::optional<std::string> owner;  // the salt of the picker whose field is active
  unsigned active = 0;
  bool operator==(const TimeEditState&) const = default;
};

// Hours (h + step) mod 24, minutes and seconds mod 60; the AM/PM field moves 12 hours per step.
void step_time_field(TimeOfDay& time, unsigned field, int step);
// The active field after a move, within 0 .. 2 (24-hour) or 0 .. 3 (12-hour).
[[nodiscard]] unsigned moved_time_field(unsigned active, int move, bool clock24);
// An ASCII digit or letter typed on the active field: digits fill hours, minutes and seconds (two
// digits move on), 'a' and 'p' switch the half of the day on the AM/PM field; others are ignored.
void type_time_key(TimeOfDay& time, TimeEditState& state, char key, bool clock24);
// A field as shown: hours with two digits (24-hour) or 1 to 12 (12-hour); minutes and seconds two.
[[nodiscard]] std::string time_field_text(const TimeOfDay& time, unsigned field, bool clock24);

}  // namespace winui
