#pragma once
// Copying a text from one of the program's windows (the Copy entries of menus and dialogs).
#include <string_view>

namespace mainwin {

// The text goes to the toolkit's copy request, which the shell puts on the system clipboard at
// the frame's end; in the off-screen test mode nothing is copied and the text is logged instead.
// UI thread, inside a frame.
void copy_to_clipboard(std::string_view text);

}  // namespace mainwin
