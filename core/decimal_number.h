#pragma once
// Decimal text to an unsigned number with a bound: ASCII digits only (no spaces, no '-', no empty
// text), one leading '+' unless the caller refuses it, and never more than `max`, however many
// leading zeros the digits carry.

#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>

namespace decimal {

enum class Plus { allowed, refused };

[[nodiscard]] std::optional<std::uint64_t> read_unsigned(std::string_view text,
                                                         std::uint64_t max = std::numeric_limits<std::uint64_t>::max(),
                                                         Plus plus = Plus::allowed);

}  // namespace decimal
