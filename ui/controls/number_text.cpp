#include "ui/controls/number_text.h"

#include "core/decimal_number.h"

#include <algorithm>
#include <cassert>
#include <limits>

namespace winui {
namespace {

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

// `value` (unsigned) within [min, max], by unsigned comparison against the bounds.
std::int64_t clamp_unsigned(std::uint64_t value, std::int64_t min, std::int64_t max) {
  if (max < 0) return max;
  if (value > static_cast<std::uint64_t>(max)) return max;
  const auto v = static_cast<std::int64_t>(value);
  return std::max(v, min);
}

}  // namespace

std::string digits_only(std::string_view text, std::int64_t max) {
  std::string digits;
  for (char c : text) {
    if (c >= '0' && c <= '9') digits += c;
  }
  std::string largest = std::to_string(max);
  if (!largest.empty() && largest[0] == '-') largest.erase(0, 1);
  if (digits.size() > largest.size()) digits.resize(largest.size());
  return digits;
}

std::string decimal_only(std::string_view text, std::size_t longest) {
  std::string kept;
  for (char c : text) {
    if ((c >= '0' && c <= '9') || c == '.' || c == ',') kept += c;
  }
  if (kept.size() > longest) kept.resize(longest);
  return kept;
}

std::optional<std::uint64_t> unsigned_value(std::string_view text) {
  return decimal::read_unsigned(text);
}

std::int64_t parse_clamped_number(std::string_view text, std::int64_t min, std::int64_t max) {
  const auto v = unsigned_value(text);
  return v ? clamp_unsigned(*v, min, max) : min;
}

bool valid_number(std::string_view text, std::int64_t min, std::int64_t max) {
  const auto v = unsigned_value(text);
  if (!v) return false;
  if (max < 0 || *v > static_cast<std::uint64_t>(max)) return false;
  return static_cast<std::int64_t>(*v) >= min;
}

std::int64_t stepped_value(std::string_view text, std::int64_t step, std::int64_t min, std::int64_t max,
                           bool allow_minus) {
  assert(min <= max && "a number box's bounds are min <= max");
  std::int64_t v = min;
  const bool negative = allow_minus && !text.empty() && text[0] == '-';
  if (const auto u = unsigned_value(negative ? text.substr(1) : text);
      u && !(negative && text.size() > 1 && text[1] == '+')) {
    const std::uint64_t magnitude = *u;
    if (negative) {
      v = magnitude > static_cast<std::uint64_t>(kMax) ? min : -static_cast<std::int64_t>(magnitude);
    } else {
      v = magnitude > static_cast<std::uint64_t>(kMax) ? min : static_cast<std::int64_t>(magnitude);
    }
  }
  std::int64_t next = 0;
  if (__builtin_add_overflow(v, step, &next)) next = step > 0 ? kMax : std::numeric_limits<std::int64_t>::min();
  return std::clamp(next, min, max);
}

}  // namespace winui
