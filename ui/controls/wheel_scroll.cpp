/*
 * Turns a frame's wheel events into a distance in the caller's units, and for lists into whole
 * rows. The fraction left over is stored in the UI state under the list's own key and joins the
 * next frame's sum.
 */
#include "ui/controls/wheel_scroll.h"

#include <cmath>
#include <limits>

#include "ui/controls/wheel_lines.h"
#include "ui/widgets/frame_input.h"
#include "ui/widgets/keyboard.h"

namespace winui {

float take_wheel_scroll(float unit_size, float page) {
  const widgets::FrameInput& in = widgets::current_input();
  if (in.wheel.empty()) return 0;
  const float lines = lines_per_notch(desktop_wheel_lines(), page);
  const float sum = widgets::sum_wheel_events(in, lines, page, unit_size > 0 ? unit_size : 1);
  if (sum != 0) widgets::set_wheel_taken();
  return sum;
}

WholeRows whole_rows(float rest, float sum) {
  const double total = static_cast<double>(rest) + static_cast<double>(sum);
  if (std::isnan(total)) return {};
  // As a double this rounds up to 2^63, one past the largest int64, so the comparisons must
  // include equality to keep the cast below in range.
  constexpr double kMax = static_cast<double>(std::numeric_limits<std::int64_t>::max());
  if (total >= kMax) return {std::numeric_limits<std::int64_t>::max(), 0};
  if (total <= -kMax) return {std::numeric_limits<std::int64_t>::min(), 0};
  // Truncation keeps the sign in the rest: 0.5 + 1.75 gives 2 rows and 0.25, while -0.5 - 1.75
  // gives -2 and -0.25.
  const double whole = std::trunc(total);
  return {static_cast<std::int64_t>(whole), static_cast<float>(total - whole)};
}

std::int64_t wheel_rows(widgets::WidgetId list_id, float row_height, float page_rows) {
  widgets::UiState& state = widgets::ui_state();
  const widgets::WidgetId key = widgets::state_id("wheel-rest", list_id);
  const WholeRows r = whole_rows(state.get_or<float>(key, 0), take_wheel_scroll(row_height, page_rows));
  state.set(key, r.rest);
  return r.rows;
}

}  // namespace winui
