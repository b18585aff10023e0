#pragma once
// Who holds the keyboard focus, as the toolkit of a window keeps it: the widget that owns the
// keyboard (an edit box being typed in, a control grabbed by the keyboard). Ids are the toolkit's
// widget ids. UI thread, inside a frame of `ui`.
#include <cstdint>

struct ImGuiContext;

namespace widgets {

using ToolkitId = std::uint32_t;

[[nodiscard]] bool focus_is_free(ImGuiContext* ui);
[[nodiscard]] bool some_focus(ImGuiContext* ui);
// No widget holds the focus now and `widget` held it in the previous frame: an edit box that was
// left commits its text.
[[nodiscard]] bool focus_left(ImGuiContext* ui, ToolkitId widget);
// The options dialog's tab button n, in the window being drawn: its widget id, and asking the
// keyboard focus for it (a change of focus is marked so that the focus mark follows it).
[[nodiscard]] ToolkitId tab_focus_id(ImGuiContext* ui, int n);
void request_tab_focus(ImGuiContext* ui, int n);

// Right after the frame began: a Tab pressed while a control that is not being held has the focus
// (a button, a check box, a combo box) walks on from that control. The toolkit starts such a Tab
// at the window's first tab stop, so that every Tab from a button came back to the first field.
void tab_on_from_focus(ImGuiContext* ui);
// Before a dialog's window ends its frame: a focus that went nowhere comes back to a tab stop. When
// the control that had the focus was not drawn in this frame (a page that changed, a control that
// went away), the focus goes to the heir the frame noted (note_focus_heir: the tab of the page
// shown now), else the window's first field or default button, else its first tab stop, from
// which Tab walks on.
void keep_some_focus(ImGuiContext* ui);
// At the end of a frame: a window that opened chooses its first focus in its next frame (its first
// field or default button); a control given the focus in this frame by the program (a dialog's
// box that takes the caret) keeps it instead.
void keep_focus_given(ImGuiContext* ui);

}  // namespace widgets
