/*
 * Reads a typed number with the 32-bit maximum as the decimal reader's limit, so the narrowing
 * cast loses nothing.
 */
#include "store/number_text.h"

#include "core/decimal_number.h"

namespace store {

std::optional<std::uint32_t> read_u32_text(std::string_view text) {
  const auto value = decimal::read_unsigned(text, 0xFFFFFFFFu);
  if (!value) return std::nullopt;
  return static_cast<std::uint32_t>(*value);
}

}  // namespace store
