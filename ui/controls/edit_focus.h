#pragma once
// Giving a one-line edit box the keyboard focus from its dialog (the first box of a dialog, a find
// or password box that takes the caret when its window opens). UI thread, inside the frame of the
// window the box was drawn in.

#include "ui/controls/edit_core.h"

namespace winui {

// The box of `drawn` (its response in this frame) becomes the focused, active widget; it selects
// its text as any box given the focus does.
void focus_edit_box(const EditResponse& drawn);

}  // namespace winui
