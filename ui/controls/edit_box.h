#pragma once
// The one-line edit boxes: a sunken frame over the rectangle, the edit core inside it with 5 pt of
// padding in the theme's text colour (its disabled colour when disabled), and the field focus mark
// while the box has the keyboard focus. Rectangles are logical window pixels. UI thread, inside a
// toolkit window.
#include <string>

#include "ui/controls/edit_core.h"

namespace winui {

// Text at the right when `align_right`, else at the left; the two swap in a right-to-left UI.
EditResponse edit_box(const widgets::RectF& rect, std::string& text, bool enabled, bool align_right, bool password);
// Text at the reading start: left, right in a right-to-left UI.
EditResponse edit_box_leading(const widgets::RectF& rect, std::string& text, bool enabled, bool password);
// Text at the reading end: right, left in a right-to-left UI; never a password box.
EditResponse edit_box_trailing(const widgets::RectF& rect, std::string& text, bool enabled);

}  // namespace winui
