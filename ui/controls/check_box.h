#pragma once
// Check boxes, radio buttons and the bare check cells of table rows: a 13 x 13 pt box (mirrored in a
// right-to-left span, its caption then at its left), the caption translated here and cut with "..."
// to its room, the node (role check box or radio button, checked, enabled, focused) and the driver's
// press and set-value requests. Positions are logical, in window units (points times the zoom). UI
// thread, inside a toolkit window.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "ui/controls/control_sense.h"
#include "ui/paint/primitives.h"
#include "ui/text/text_painter.h"

namespace winui {

// Where a check box's caption goes and how much of it shows: it starts at x + 16 pt and ends by
// `limit` (logical); cut with "..." when wider, to nothing when there is no room. Pure.
struct FittedCaption {
  std::string text;
  float width = 0;
  bool cut = false;
};
[[nodiscard]] FittedCaption fit_check_caption(const text::TextMeasure& m, std::string_view caption, float x,
                                              float limit);

// Flips `value` on a click with the primary pointer button, Space while focused or a press asked of
// its node; a set-value request ("true"/"false") sets it. Enter is left to the dialog. `right_bound`:
// the caption ends 5 pt before it. `caption` is English.
ControlResponse check_box(text::TextPainter& tp, float x, float y, bool& value, std::string_view caption,
                          bool enabled = true, std::optional<float> right_bound = std::nullopt);
// The same with a caption already in the UI language (a translated text with its values filled in).
ControlResponse check_box_shown(text::TextPainter& tp, float x, float y, bool& value, std::string_view shown,
                                bool enabled = true, std::optional<float> right_bound = std::nullopt);
// Draws the radio button; the caller selects its value when the response is clicked.
ControlResponse radio_button(text::TextPainter& tp, float x, float y, bool selected, bool enabled,
                             std::optional<float> right_bound, std::string_view caption);

// A row's key: 24 bytes that tell the row apart from the others.
using RowKey = std::array<std::uint8_t, 24>;
// The bare box of a table row; it never takes the keyboard focus. True when `value` flipped.
// `mixed`: the row stands for others of which some are ticked (a folder of files), and its node
// says it is partly ticked; the caller paints the mark over the box (tree_node_mark).
bool row_check(const paint::Painter& p, float x, float y, bool& value, std::string_view label, const RowKey& key,
               bool mixed = false);

// Arrow keys move the focus inside a group (down and right forwards, up and left back, wrapping,
// skipping members that cannot take it): the index of the member that took it, none when it did
// not move. Radio groups call it after drawing their members and select the member returned.
std::optional<std::size_t> move_focus_in_group(std::span<const ControlResponse> members);
// The step alone: from `focused`, `direction` (+1 or -1) with wrap-around, the first member that
// can take the focus; none for a group of one or when none can. Pure.
[[nodiscard]] std::optional<std::size_t> next_in_group(std::span<const ControlResponse> members, std::size_t focused,
                                                       int direction);

}  // namespace winui
