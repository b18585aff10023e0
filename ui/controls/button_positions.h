#pragma once
// Rows of buttons laid out at designed positions for their English captions, kept usable in every
// language: each translated caption is measured and the row fitting moves and widens the buttons
// as far as the row's span allows, keeping the last button's designed right end. Points.
#include <span>
#include <string_view>
#include <vector>

#include "ui/text/row_fit.h"
#include "ui/text/text_measure.h"

namespace winui {

struct DesignedButton {
  std::string_view caption;  // English, with its '&' mark
  float x = 0;               // designed left edge from the row's origin
  float min_width = 0;       // designed width, the smallest the button gets
};

// `points_per_unit`: points per unit of the measure (1 / zoom for the window's painter). Pure over
// the measure and the UI language.
[[nodiscard]] std::vector<text::Placed> fit_button_positions(const text::TextMeasure& m,
                                                             std::span<const DesignedButton> buttons, float gap_cap,
                                                             float left_limit, float width_cap,
                                                             float points_per_unit = 1);

}  // namespace winui
