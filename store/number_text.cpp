#include "store/number_text.h"

namespace store {

std::optional<std::uint32_t> read_u32_text(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    if (value > 4'294'967'295u) return std::nullopt;
  }
  return static_cast<std::uint32_t>(value);
}

}  // namespace store
