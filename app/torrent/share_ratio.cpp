/*
 * Reads the typed ratio as a double and rounds it to whole hundredths: "1,5" becomes "1.5" and
 * gives 150.
 */
#include "app/torrent/share_ratio.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

#include "core/white_space.h"

namespace torrents {

std::optional<std::uint32_t> parse_share_ratio(std::string_view text) {
  std::string number(white_space::trim(text));
  std::ranges::replace(number, ',', '.');
  double value = 0;
  const char* end = number.data() + number.size();
  const auto [at, error] = std::from_chars(number.data(), end, value);
  if (number.empty() || error != std::errc() || at != end || !std::isfinite(value) || value <= 0) return std::nullopt;
  // Clamped while still a double, because casting a value outside the 32-bit range would be
  // undefined.
  const double hundredths = std::clamp(std::round(value * 100), 0.0, 4'294'967'295.0);
  const auto h = static_cast<std::uint32_t>(hundredths);
  // "0.001" is positive yet rounds to 0, so it becomes the smallest ratio, 1.
  if (h == 0) return 1;
  return std::min<std::uint32_t>(h, 1'000'000);
}

}  // namespace torrents
