#pragma once
// What the bodies of the download dialogs share: a text in the theme's text colour, a wrapped text
// with its line count, the grown height kept under ("grow", window id), and push buttons and check
// boxes placed in the dialog's points. UI thread, inside the dialog window's frame.
#include <cstddef>
#include <optional>
#include <string_view>

#include "ui/controls/button.h"
#include "ui/controls/button_face.h"
#include "ui/controls/control_sense.h"
#include "ui/dialog/dialog_runner.h"
#include "ui/widgets/node_table.h"

namespace dialogs {

[[nodiscard]] palette::Colour text_colour();

// One line at (x, y) (its baseline), in the UI language's direction.
// Records a painted rectangle as a text of the window's node table (whole, also when it was cut),
// read by assistive tools and the test driver; with `describes_window`, as what the window asks or
// tells (its message or question); `shown`, when given, is the text as painted (a cut caption
// shows less than `text`). The node's id, 0 for none.
widgets::NodeId record_text(const text::Rect& painted, std::string_view text, bool describes_window = false,
                            std::optional<std::string_view> shown = std::nullopt);

// The control drawn last gets `name` as its accessible name (its caption beside it was cut).
void name_last_control(std::string_view name);
// The control drawn last is labelled by the text node `label` (record_text's id), which tells it
// apart from another of the same caption.
void label_last_control(widgets::NodeId label);

// Recorded as a text node of the window (record_text).
void paint_line(dialog::BodyContext& b, float x, float y, std::string_view text, bool describes_window = false);

// Wrapped at `right`, lines 13 pt apart from (x, y), in the text colour or `colour`; keeps the
// paragraph's own line breaks and is recorded as one text node (record_text). The number of lines
// painted.
std::size_t paint_wrapped_lines(dialog::BodyContext& b, float x, float y, std::string_view text, float right,
                                bool describes_window = false, std::optional<palette::Colour> colour = std::nullopt);

// A frame of 1 pt lines just inside the pixel rectangle `r` (mirrored already).
void frame_inside(dialog::BodyContext& b, const widgets::RectF& r, palette::Colour colour);

// Keeps `needed` under ("grow", window id); a change asks for another frame, in which the window
// takes the new height.
void keep_grown(std::string_view window_id, float needed);

// A push button at (x, y), `width` by 21 pt, its caption English (translated here).
winui::ButtonResponse dialog_button(dialog::BodyContext& b, float x, float y, float width, std::string_view english,
                                    winui::ButtonKind kind);

// A check box at (x, y) with its English caption.
winui::ControlResponse dialog_check(dialog::BodyContext& b, float x, float y, bool& value, std::string_view english,
                                    bool enabled = true);

}  // namespace dialogs
