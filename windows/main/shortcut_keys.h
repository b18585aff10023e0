#pragma once
// The main window's own keys, looked at only when nothing else chose a command in the frame and no
// menu is open: Ctrl+F finds, F3 finds the next, Ctrl+N adds an address (unless Ctrl+F or F3 came
// too), Ctrl+M or F2 moves or renames; Shift+Delete and Delete remove the selection (with its files
// for Shift+Delete), only when no edit field takes the keys and none of the others came. Ctrl+F, F3,
// Ctrl+N, Ctrl+M and F2 are taken out of the frame's input, so no control sees them.
#include <optional>

#include "app/actions/action.h"
#include "ui/widgets/frame_input.h"

namespace mainwin {

// `editing`: an edit field has the keyboard focus. Pure apart from marking the keys it takes.
[[nodiscard]] std::optional<app::Action> shortcut_action(widgets::FrameInput& in, bool editing);

}  // namespace mainwin
