#pragma once
// What the Options pages share: the page heading (picture, title in bold, the rule under it), the
// captioned group frame, a caption and a check box placed in the window's points. Positions are
// the window's points from the body's corner, mirrored by the body's span in a right-to-left UI.
// UI thread, inside the Options window.
#include <string_view>

#include "ui/controls/control_sense.h"
#include "ui/dialog/dialog_runner.h"

namespace options {

// The page's picture `icon` (icons::toggle_icon_image, enabled) in the 32 pt square from (21,
// `icon_top`); the title on the baseline y 69 from `title_x`, ending where the English title would
// end (a longer translation starts further left, a title wider than the room from 57 to the
// rule's end takes two lines there); the etched rule at y 78 from `rule_x0` to `rule_x1`.
void page_header(dialog::BodyContext& b, int icon, std::string_view english_title, float title_x, float rule_x0,
                 float rule_x1, bool bold = true, float icon_top = 54);
// The same with the English title ending at `title_right`.
void page_header_ending(dialog::BodyContext& b, int icon, std::string_view english_title, float title_right,
                        float rule_x0, float rule_x1);

// A group frame from (x, y), `width` by `height`, its translated caption in the gap of its top edge.
void group_frame(dialog::BodyContext& b, float x, float y, float width, float height, std::string_view english_caption);

// A check box at (x, y) with its English caption, bound to `value`.
void page_check(dialog::BodyContext& b, float x, float y, bool& value, std::string_view english, bool enabled = true);

// A sub-dialog's OK (the default button, drawn disabled unless `ok_enabled`) at (x, y) and Cancel
// 81 pt further: 2 for Cancel or Escape, 1 for OK or Enter (while OK is enabled), else 0.
int ok_cancel_bar(dialog::BodyContext& b, float x, float y, bool ok_enabled);

// A translated caption on the baseline y, starting at x.
void page_text(dialog::BodyContext& b, float x, float y, std::string_view english);
// A translated caption ending at `right` on the baseline y.
void page_text_ending(dialog::BodyContext& b, float right, float y, std::string_view english);

}  // namespace options

namespace options {

// A translated text wrapped from (x, y) to `right` with `line_height` between lines, in `colour`,
// recorded as one text node; the number of lines it took.
std::size_t page_wrapped(dialog::BodyContext& b, float x, float y, float right, float line_height, std::string_view text,
                         palette::Colour colour);

// The control of node `id` (a spin box's edit part, drawn before its arrows) gets `name` as its
// accessible name.
void name_control(std::uint32_t id, std::string_view name);

}  // namespace options
