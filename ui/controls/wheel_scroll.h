#pragma once
// The mouse wheel turned into scroll distances. A widget scrolls by the wheel only while the pointer
// is over it; when it takes a non-zero amount it records "wheel-taken" for the frame, so that the
// scroll pane around it (which handles the wheel after its content) leaves this frame's wheel alone.
// UI thread, inside a toolkit window.
#include <cstdint>

#include "ui/widgets/ui_state.h"

namespace winui {

// This frame's wheel movement in the caller's units (positive: towards the end): a line notch
// counts the desktop's lines per notch, a page notch `page` units, a point delta `unit_size`
// points a unit; turns with Ctrl, Shift or Command are left to others. Records "wheel-taken" when
// it is not zero.
[[nodiscard]] float take_wheel_scroll(float unit_size, float page);

struct WholeRows {
  std::int64_t rows = 0;
  float rest = 0;  // the fraction of a row kept for later frames
  bool operator==(const WholeRows&) const = default;
};
// `rest` + `sum` split into whole rows (towards zero, saturating; not-a-number gives 0 rows and no
// rest) and what is left. Pure.
[[nodiscard]] WholeRows whole_rows(float rest, float sum);

// Whole rows to scroll a list this frame; fractions of a row add up across frames under
// (list id, "wheel-rest").
[[nodiscard]] std::int64_t wheel_rows(widgets::WidgetId list_id, float row_height, float page_rows);

}  // namespace winui
