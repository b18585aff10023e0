#pragma once
// The rules of the number and spin boxes' texts: digits only, as many as the largest value has,
// the value a text stands for (held in the allowed range), whether it is valid, and a step from the
// keys or the up-down buttons. Signed 64-bit bounds with min <= max. Pure; any thread.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace winui {

// Only the ASCII digits of `text`, cut to the number of decimal digits of `max`.
[[nodiscard]] std::string digits_only(std::string_view text, std::int64_t max);
// Only the ASCII digits, points and commas of `text`, cut to `longest` characters.
[[nodiscard]] std::string decimal_only(std::string_view text, std::size_t longest);
// An optional '+' and one or more digits that fit in an unsigned 64-bit number; none otherwise.
[[nodiscard]] std::optional<std::uint64_t> unsigned_value(std::string_view text);
// The value the text stands for held in [min, max]; min for a text that is no number.
[[nodiscard]] std::int64_t parse_clamped_number(std::string_view text, std::int64_t min, std::int64_t max);
// Not empty, a number (unsigned_value) and within [min, max].
[[nodiscard]] bool valid_number(std::string_view text, std::int64_t min, std::int64_t max);
// The value read for a step: as unsigned_value, or with a '-' sign (signed), min when it is no
// number; then value + step held in [min, max] (no overflow). `allow_minus` takes a '-' sign.
[[nodiscard]] std::int64_t stepped_value(std::string_view text, std::int64_t step, std::int64_t min, std::int64_t max,
                                         bool allow_minus);

}  // namespace winui
