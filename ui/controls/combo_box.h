#pragma once
// The drop-down list box: a button face showing the chosen caption and a chevron; a click opens
// the list as a popup window under the box, Alt+Down or F4 open it from the keyboard, the arrows,
// Home and End change the choice directly and typed letters jump to the item that begins with
// them. Its node is a combo box named by the caption painted before it, its value the shown
// caption; the driver may expand, collapse or set its value. Rectangles are in the window's
// coordinates (points times the zoom), logical: mirrored in the innermost mirror span. UI thread,
// inside a toolkit window.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "ui/paint/primitives.h"
#include "ui/text/text_painter.h"
#include "ui/widgets/mirror.h"
#include "ui/widgets/node_table.h"

namespace winui {

// 0 normal, 1 hot, 2 pressed, 3 open (the list shown, not pressed), 4 disabled.
enum class ComboState : std::uint8_t { normal = 0, hot = 1, pressed = 2, open = 3, disabled = 4 };

struct ComboResult {
  bool changed = false;      // the selection changed in this frame
  std::size_t selected = 0;  // the selection after this frame; the caller keeps it
};

// `items`: the captions in the UI language; `english`: the same items in English (may be empty),
// which a request to set the value also matches. `salt` names the box in its window. `scale`: the
// window's points-to-pixels factor.
ComboResult combo_box(text::TextPainter& tp, const widgets::RectF& rect, std::span<const std::string> items,
                      std::size_t selected, bool enabled, std::string_view salt, float scale,
                      std::span<const std::string> english = {});

// The face in a state; the rectangle as painted (mirrored already).
void paint_combo_face(const paint::Painter& p, const widgets::RectF& r, ComboState state, float scale);
// The chevron of the list box at (x, y), as painted.
void paint_chevron(const paint::Painter& p, float x, float y, bool enabled, float scale);
// The chevron at the end of an editable combo box and of a choice button (box rectangle as painted).
void paint_combo_edit_chevron(const paint::Painter& p, const widgets::RectF& box, bool right_to_left, float scale);

// The node of a combo box at `rect` (logical): enabled, its value the shown caption, named by the
// caption painted beside or just above it in this frame (empty when there is none).
void combo_access_info(widgets::NodeId id, const widgets::RectF& rect, std::string_view shown, bool enabled, bool open);

// A click (pointer or driver) inside `r` (as painted) that closed this window's popup does not
// act again: true keeps the click. The point of a dismissal is forgotten once used, or once no
// button is down or released.
[[nodiscard]] bool swallow_dismissing_click(bool clicked, const widgets::RectF& r);

// A click of a widget that has the keyboard focus in a frame in which a key was pressed came from
// the keyboard, and does not count as a click: the flag as it then stands.
[[nodiscard]] bool drop_key_click(std::uint32_t id, bool clicked);

struct ChoiceResponse {
  std::uint32_t id = 0;
  bool clicked = false;
  bool hovered = false;
  bool focused = false;
};
// A button drawn like a combo box that shows a caption chosen elsewhere; what a click does is the
// caller's. Its node is a combo box whose value is the caption; a cut caption shows whole as the
// tooltip.
ChoiceResponse choice_button(text::TextPainter& tp, const widgets::RectF& rect, std::string_view caption,
                             std::string_view salt, float scale);

// The popup key of a combo box's list: "combo-light-" and the four upper-case hexadecimal digits
// of its base id's low 16 bits.
[[nodiscard]] std::string combo_popup_name(std::uint32_t base_id);

}  // namespace winui
