#pragma once
// The multi-line edit box: a sunken frame with the caller's text (line feeds between lines)
// wrapped at the text area's width, scrolled by its own 17 pt scroll bar and the mouse wheel by
// whole lines, edited with the keyboard (Enter inserts a line break and does not reach the dialog's
// default button; Up and Down move between lines), pasted text with CR LF line ends stored with
// line feeds, and the field focus mark. The salt names the box in its window and keys its editor
// state and its offset ("multiline-scroll", salt). Rectangles are logical window pixels. UI
// thread, inside a toolkit window.
#include <string>
#include <string_view>

#include "ui/controls/edit_core.h"

namespace winui {

EditResponse multiline_edit(const widgets::RectF& rect, std::string& text, std::string_view salt, bool enabled);

}  // namespace winui
