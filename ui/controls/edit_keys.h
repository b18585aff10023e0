#pragma once
// The keyboard of an edit box: this frame's key presses and typed text applied to the
// caller's text and the box's editor state. Arrows, Home and End move (with Shift they select, with
// Ctrl by words), Backspace and Delete delete (with Ctrl by words), Ctrl+A selects all, Ctrl+C and
// Ctrl+Insert copy, Ctrl+X and Shift+Delete cut, Ctrl+V and Shift+Insert ask for a paste, Ctrl+Z undoes and
// Ctrl+Y or Ctrl+Shift+Z redoes; Enter inserts a line break in a multi-line box only. What the box
// handles is consumed so that the dialog around it does not act on it too. UI thread.
#include <functional>
#include <string>
#include <string_view>

#include "ui/controls/editor_state.h"
#include "ui/widgets/frame_input.h"

namespace winui {

struct EditKeyOptions {
  bool multiline = false;
  bool right_to_left = false;  // Left moves towards the end of the text
  // Puts a copied or cut text on the clipboard.
  std::function<void(std::string_view)> copy_out;
  // Ctrl+V or Shift+Insert: the box asks for the clipboard's text, which comes in a later frame.
  std::function<void()> ask_paste;
};

struct EditKeyResult {
  bool changed = false;  // the text changed
  bool moved = false;    // the caret or the selection moved
};

// `in` was filtered already (a password box's word keys rewritten).
EditKeyResult apply_edit_keys(widgets::FrameInput& in, EditorState& state, std::string& text,
                              const EditKeyOptions& options);

}  // namespace winui
