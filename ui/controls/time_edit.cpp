#include "ui/controls/time_edit.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>

namespace winui {
namespace {

std::uint8_t wrap(int value, int modulus) { return static_cast<std::uint8_t>(((value % modulus) + modulus) % modulus); }

}  // namespace

void step_time_field(TimeOfDay& t, unsigned field, int step) {
  switch (field) {
    case 0:
      t.hour = wrap(t.hour + step, 24);
      break;
    case 1:
      t.minute = wrap(t.minute + step, 60);
      break;
    case 2:
      t.second = wrap(t.second + step, 60);
      break;
    default:
      t.hour = wrap(t.hour + 12 * step, 24);
      break;
  }
}

unsigned moved_time_field(unsigned active, int move, bool clock24) {
  const int last = clock24 ? 2 : 3;
  return static_cast<unsigned>(std::clamp(static_cast<int>(active) + move, 0, last));
}

void type_time_key(TimeOfDay& t, TimeEditState& s, char key, bool clock24) {
  const auto k = static_cast<unsigned char>(key);
  if (s.active == 3) {
    const int c = std::tolower(k);
    if (c == 'p' && t.hour < 12) t.hour = static_cast<std::uint8_t>(t.hour + 12);
    if (c == 'a' && t.hour >= 12) t.hour = static_cast<std::uint8_t>(t.hour - 12);
    return;
  }
  if (!std::isdigit(k)) return;
  s.typed += key;
  const int v = std::stoi(s.typed);
  if (s.active == 1) {
    t.minute = static_cast<std::uint8_t>(std::min(v, 59));
  } else if (s.active == 2) {
    t.second = static_cast<std::uint8_t>(std::min(v, 59));
  } else if (clock24) {
    t.hour = static_cast<std::uint8_t>(std::min(v, 23));
  } else {
    const bool afternoon = t.hour >= 12;
    int h = std::clamp(v, 1, 12);
    if (h == 12) h = 0;
    t.hour = static_cast<std::uint8_t>(h + (afternoon ? 12 : 0));
  }
  if (s.typed.size() >= 2) {
    s.typed.clear();
    s.active = moved_time_field(s.active, 1, clock24);
  }
}

std::string time_field_text(const TimeOfDay& t, unsigned field, bool clock24) {
  switch (field) {
    case 0:
      if (clock24) return fmt::format("{:02}", t.hour);
      return fmt::format("{}", t.hour % 12 == 0 ? 12 : t.hour % 12);
    case 1:
      return fmt::format("{:02}", t.minute);
    default:
      return fmt::format("{:02}", t.second);
  }
}

}  // namespace winui
