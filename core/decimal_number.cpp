/*
 * Builds the value digit by digit, testing the bound before each step so nothing wraps.
 */
#include "core/decimal_number.h"

namespace decimal {

std::optional<std::uint64_t> read_unsigned(std::string_view text, std::uint64_t max, Plus plus) {
  if (plus == Plus::allowed && text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // With max 255 and value 25, digit 5 passes (250 / 10 is 25) and 6 fails (249 / 10 is 24).
    if (digit > max || value > (max - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

}  // namespace decimal
