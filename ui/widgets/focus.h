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

}  // namespace widgets
