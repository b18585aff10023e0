#pragma once
// Whole numbers typed into number boxes and spin boxes: digits only, no more of them than the
// largest value has, Up and Down (and Page Up and Page Down by 10) step the value, an error frame
// while the text is no number in [min, max], and a clean number put back when the box loses the
// focus. A spin box adds up-down buttons 18 pt wide at its end. The caller keeps the number as text.
// Callers pass min <= max. Rectangles are logical window pixels. UI thread, inside a toolkit window.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "ui/controls/edit_core.h"

namespace winui {

// The digits-only core on `rect` (the caller paints the frame).
EditResponse digits_edit(const widgets::RectF& rect, std::string& text, std::int64_t min, std::int64_t max,
                         bool enabled);
EditResponse number_box(const widgets::RectF& rect, std::string& text, std::int64_t min, std::int64_t max,
                        bool enabled);
// `salt` names the box's buttons in its window ("files-at-once", "opt-remote-port").
EditResponse spin_box(const widgets::RectF& rect, std::string& text, std::int64_t min, std::int64_t max, bool enabled,
                      std::string_view salt);
// Free text with up-down buttons: the step pressed in this frame (-1, 0, +1) is the caller's to apply.
std::pair<EditResponse, int> text_spin_box(const widgets::RectF& rect, bool enabled, std::string_view salt,
                                           std::string& text);

}  // namespace winui
