/*
 * Turns each designed button into a box whose wanted width comes from its translated caption, then
 * hands the boxes to the row fitting, which places them.
 */
#include "ui/controls/button_positions.h"

#include "ui/text/caption.h"
#include "ui/text/ui_translation.h"

namespace winui {

std::vector<text::Placed> fit_button_positions(const text::TextMeasure& m, std::span<const DesignedButton> buttons,
                                               float gap_cap, float left_limit, float width_cap, float points_per_unit) {
  std::vector<text::RowBox> boxes;
  boxes.reserve(buttons.size());
  for (const DesignedButton& b : buttons) {
    const std::string shown = text::strip_access_marks(text::translate(b.caption)).text;
    // Converted to points first, because x and min_width are points too.
    const float width = m.width(shown) * points_per_unit;
    boxes.push_back({b.x, b.min_width, text::caption_width_ceil(width, b.min_width)});
  }
  return text::fit_row(boxes, gap_cap, left_limit, width_cap);
}

}  // namespace winui
