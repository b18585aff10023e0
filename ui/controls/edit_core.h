#pragma once
// The edit box core that every one-line text field runs: the caller's text edited in place inside
// the text area of `rect` (the caller paints the frame), with the program's rules on top of the
// editor: a click on the frame focuses the box, pasted text is cleaned to one line, a password box
// never moves or deletes by words and hands nothing to the clipboard, the whole text is selected
// when the box gains the focus without a pointer button held, the caption painted just before the
// box names it, and its node (role edit, its text as the value, a password box's value empty) takes
// the driver's set-value and press. The box's id comes from its place in its window; its editor
// state lives in the window's UI state under it. Rectangles are logical window pixels (mirrored in
// the innermost mirror span). UI thread, inside a toolkit window.
#include <cstdint>
#include <optional>
#include <string>

#include "ui/theme/colour.h"
#include "ui/widgets/mirror.h"
#include "ui/widgets/node_table.h"
#include "ui/widgets/ui_state.h"

namespace winui {

struct EditResponse {
  widgets::NodeId id = 0;           // the box's toolkit id (its node's id)
  widgets::WidgetId state_key = 0;  // its editor state: editor_state(state_key)
  bool changed = false;             // the text changed in this frame
  bool focused = false;             // it holds the keyboard focus
  bool gained_focus = false, lost_focus = false;
  bool hovered = false;
};

// What the boxes built on the core set beyond the rectangle, text and flags every edit box takes.
struct EditCoreExtras {
  widgets::NodeRole role = widgets::NodeRole::edit;  // number and spin boxes report spin_box
  // A number reads left to right in every language: Left and Right move the caret the way they
  // point also in a right-to-left window (where the box stays aligned to its reading side).
  bool left_to_right = false;
};

// `alignment`: 0 left, 2 right; `padding_points`: between the box's edges and its text area.
EditResponse edit_core(const widgets::RectF& rect, std::string& text, bool enabled, bool password, float padding_points,
                       palette::Colour text_colour, std::uint8_t alignment, const EditCoreExtras& extras = {});

// The accessible name for a box at `box` (logical): the window's last caption when it was painted
// in this frame beside or just above the box, without its trailing colons and '&' marks.
[[nodiscard]] std::optional<std::string> caption_label_for(const widgets::RectF& box);

// Whether the UI runs right to left here: the innermost mirror span mirrors.
[[nodiscard]] bool right_to_left_here();

}  // namespace winui
