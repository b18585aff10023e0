#pragma once
// The number texts users type into forms and filters: an unsigned 32-bit decimal with one optional
// leading "+". Pure.

#include <cstdint>
#include <optional>
#include <string_view>

namespace store {

// Nothing for an empty text, a lone sign, any other character (a "-" or a blank included) or a
// value above 4294967295.
[[nodiscard]] std::optional<std::uint32_t> read_u32_text(std::string_view text);

}  // namespace store
