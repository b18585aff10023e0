/*
 * Reads the zoom and test-mode overrides from the environment and turns a zoom or a stored
 * interface size into a scale factor.
 */
#include "windows/main/main_start.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "core/ascii.h"
#include "ui/window/zoom.h"

namespace mainwin {

std::optional<float> parse_zoom(std::optional<std::string_view> value) {
  if (!value) return std::nullopt;
  const std::string_view text = ascii::trim(*value);
  float factor = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), factor);
  const bool whole = !text.empty() && ec == std::errc{} && end == text.data() + text.size();
  // from_chars accepts "nan", which would pass both range comparisons below; "1.5x" stops at the x
  // and is refused.
  if (!whole || !std::isfinite(factor)) return std::nullopt;
  if (factor < 0.5f || factor > 4.0f) return std::nullopt;
  return factor;
}

std::optional<float> zoom_env() {
  // Read once, at the first call; later changes to the variable go unseen.
  static const std::optional<float> zoom = [] {
    const char* value = std::getenv("VORQ_ZOOM");
    return parse_zoom(value ? std::optional<std::string_view>(value) : std::nullopt);
  }();
  return zoom;
}

float ui_scale(std::optional<float> zoom, std::uint16_t interface_size) {
  if (zoom) return *zoom;
  // A percentage becomes a factor: level 150 gives 1.5.
  return window::nearest_zoom_level(interface_size) / 100.0f;
}

bool offscreen_test_mode() {
  const char* value = std::getenv("VORQ_OFFSCREEN");
  return value != nullptr && std::string_view(value) == "1";
}

}  // namespace mainwin
