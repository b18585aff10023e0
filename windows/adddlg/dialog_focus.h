#pragma once
// The keyboard focus inside a dialog body: whether no control holds it, and handing it to an edit
// box, so typing goes where the dialog wants it as soon as the window shows. UI thread, inside the
// dialog window's frame.
#include "ui/widgets/node_table.h"

namespace adddlg {

[[nodiscard]] bool nothing_focused();
// The box `id` (an edit box's response id) takes the focus; it shows from the next frame.
void focus_box(widgets::NodeId id);

}  // namespace adddlg
