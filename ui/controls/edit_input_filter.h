#pragma once
// What an edit box changes in its frame's input before its editor reads it: pasted text cleaned
// for the box, and a password box's word keys rewritten so that it never moves or deletes by words
// (which would tell where the spaces of the secret are). Pure; any thread.
#include <string>
#include <string_view>
#include <vector>

#include "ui/widgets/frame_input.h"

namespace winui {

// One line: line ends at the end dropped, each CR LF and each other line feed, tab or carriage
// return made one space, the other control characters (U+0000..U+001F, U+007F..U+009F) removed.
[[nodiscard]] std::string clean_single_line_paste(std::string_view text);
// Several lines: every CR LF pair becomes a line feed.
[[nodiscard]] std::string clean_multiline_paste(std::string_view text);

// Ctrl+Left becomes Home and Ctrl+Right End (Shift kept, Ctrl, Alt and command dropped);
// Ctrl+Backspace becomes Shift+Home and a plain Backspace, Ctrl+Delete Shift+End and a plain Delete.
// Other presses pass unchanged.
[[nodiscard]] std::vector<widgets::KeyPress> rewrite_password_keys(const std::vector<widgets::KeyPress>& presses);

}  // namespace winui
