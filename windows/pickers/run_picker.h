#pragma once
// The body of a picker's worker: the desktop's file chooser portal, and zenity where no portal
// answers. Blocks until the user closes the dialog. Any thread but the UI thread.

#include "windows/pickers/pick_request.h"

namespace winui {

// VORQ_TEST_MOVE_TO answers a MoveToFolder request without a dialog when it is set.
[[nodiscard]] PickAnswer run_picker(const PickRequest& request);

}  // namespace winui
