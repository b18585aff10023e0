/*
 * Turns up to three text settings into one scale factor. The reading half collects the X resources
 * and two environment variables; the deciding half works on text alone. A source that is absent,
 * malformed or out of range yields nothing, so the next one is tried, and 1 remains when none
 * fits.
 */
#include "ui/window/desktop_scale.h"

#include <X11/Xlib.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

#include "core/ascii.h"

namespace window {
namespace {

// The whole trimmed text must be one finite number: "1.5x" leaves a remainder and fails, and "inf"
// parses but is refused.
std::optional<float> number(std::string_view text) {
  text = ascii::trim(text);
  float value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc{} || end != text.data() + text.size() || !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

std::optional<float> factor(std::optional<std::string_view> text) {
  const auto value = text ? number(*text) : std::nullopt;
  if (!value || *value < 0.5f || *value > 4.0f) return std::nullopt;
  return value;
}

// The view points into the environment's own storage, so it holds only until that variable is
// changed.
std::optional<std::string_view> env(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::optional<std::string_view>(value) : std::nullopt;
}

}  // namespace

std::optional<float> scale_from_resources(std::string_view resources) {
  constexpr std::string_view kName = "Xft.dpi";
  while (!resources.empty()) {
    const auto end = resources.find('\n');
    std::string_view line = ascii::trim(resources.substr(0, end));
    // The rest is cut off before the checks below, so each `continue` moves on a line and a last
    // line without a newline ends the loop.
    resources = end == std::string_view::npos ? std::string_view{} : resources.substr(end + 1);
    if (!line.starts_with(kName)) continue;
    line = ascii::trim(line.substr(kName.size()));
    if (!line.starts_with(':')) continue;
    const auto dpi = number(line.substr(1));
    // The first well-formed entry decides: a bad value ends the search even if a later line is
    // good. 144 gives 1.5.
    if (!dpi || *dpi < 48 || *dpi > 384) return std::nullopt;
    return *dpi / 96.0f;
  }
  return std::nullopt;
}

float desktop_scale_from(std::optional<std::string_view> resources, std::optional<std::string_view> gdk,
                         std::optional<std::string_view> qt) {
  if (const auto from_resources = resources ? scale_from_resources(*resources) : std::nullopt) return *from_resources;
  if (const auto from_gdk = factor(gdk)) return *from_gdk;
  if (const auto from_qt = factor(qt)) return *from_qt;
  return 1.0f;
}

float read_desktop_scale() {
  std::optional<std::string> resources;
  if (Display* display = XOpenDisplay(nullptr)) {
    // The root window's resources as the desktop set them (xrdb), read without a resource database.
    if (const char* text = XResourceManagerString(display)) resources = std::string(text);
    // The resource string belongs to the display and goes with it, hence the copy above.
    XCloseDisplay(display);
  }
  return desktop_scale_from(resources ? std::optional<std::string_view>(*resources) : std::nullopt, env("GDK_SCALE"),
                            env("QT_SCALE_FACTOR"));
}

}  // namespace window
