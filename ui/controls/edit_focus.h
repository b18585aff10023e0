#pragma once
// Giving an edit box the keyboard focus from its dialog, as a dialog does for its first box when
// it opens, so that typing goes there at once. UI thread, inside the toolkit window that drew the box.

#include "ui/controls/edit_core.h"

namespace winui {

// The box drawn with this response takes the focus (the caret shows from the next frame on).
void focus_edit_box(const EditResponse& box);

}  // namespace winui
