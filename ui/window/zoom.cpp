/*
 * Keeps the interface size and the desktop's scale as two separate factors whose product scales
 * the windows. The setters and the zoom keys all go through an equality check before storing, so
 * the shared generation counter moves only when a factor really changes.
 */
#include "ui/window/zoom.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace window {
namespace {

float g_factor = 1.0f;  // the interface size
float g_desktop = 1.0f;
std::uint64_t g_generation = 0;

// A NaN would never equal the stored factor and would count as a change on each call, so callers
// must keep it out.
void set_factor(float factor) {
  if (factor == g_factor) return;
  g_factor = factor;
  ++g_generation;
}

bool zoom_key(const widgets::KeyPress& p, std::initializer_list<widgets::Key> keys) {
  // Shift is left free: on most layouts Plus itself is a shifted key.
  return !p.consumed && p.mods.ctrl && !p.mods.alt && std::find(keys.begin(), keys.end(), p.key) != keys.end();
}

}  // namespace

std::uint16_t nearest_zoom_level(double percent) {
  std::uint16_t best = kZoomLevels.front();
  for (const std::uint16_t level : kZoomLevels) {
    // The strict comparison keeps the lower level on a tie: 112.5 is 12.5 from both 100 and 125
    // and gives 100. NaN fails each comparison and also gives 100.
    if (std::abs(percent - level) < std::abs(percent - best)) best = level;
  }
  return best;
}

std::uint16_t zoom_percent(float factor) {
  if (std::isnan(factor)) return 0;
  return static_cast<std::uint16_t>(std::clamp(std::round(static_cast<double>(factor) * 100.0), 0.0, 1000.0));
}

std::optional<std::uint16_t> zoom_shortcut_level(widgets::FrameInput& in, std::uint16_t current) {
  using widgets::Key;
  const auto at = std::find(kZoomLevels.begin(), kZoomLevels.end(), current);
  // A `current` that is not a level counts as the lowest one, so Plus then gives 125 and Minus
  // 100.
  const std::size_t index = at == kZoomLevels.end() ? 0 : static_cast<std::size_t>(at - kZoomLevels.begin());
  struct Rule {
    std::initializer_list<Key> keys;
    std::uint16_t level;
  };
  const Rule rules[] = {
      {{Key::num0}, kZoomLevels.front()},
      {{Key::plus, Key::equals}, kZoomLevels[std::min(index + 1, kZoomLevels.size() - 1)]},
      {{Key::minus}, kZoomLevels[index == 0 ? 0 : index - 1]},
  };
  for (const Rule& rule : rules) {
    for (widgets::KeyPress& p : in.presses) {
      if (!zoom_key(p, rule.keys)) continue;
      // Marking the press consumed keeps a later call on the same input from zooming again.
      p.consumed = true;
      return rule.level;
    }
  }
  return std::nullopt;
}

float zoom_factor() { return g_factor * g_desktop; }

float interface_factor() { return g_factor; }

void set_desktop_scale(float scale) {
  if (std::isnan(scale)) return;
  scale = std::clamp(scale, 0.5f, 4.0f);
  if (scale == g_desktop) return;
  g_desktop = scale;
  ++g_generation;
}

void set_zoom_factor(float factor) {
  if (std::isnan(factor)) return;
  set_factor(std::clamp(factor, 0.5f, 4.0f));
}

void set_zoom_level(double percent) { set_factor(nearest_zoom_level(percent) / 100.0f); }

bool snap_zoom_keys(widgets::FrameInput& in) {
  const std::uint16_t current = nearest_zoom_level(zoom_percent(g_factor));
  const auto asked = zoom_shortcut_level(in, current);
  if (!asked || *asked == current) return false;
  const std::uint64_t before = g_generation;
  set_factor(*asked / 100.0f);
  return g_generation != before;
}

std::uint64_t zoom_generation() { return g_generation; }

}  // namespace window
