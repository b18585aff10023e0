#pragma once
// The widths and places of the video window's buttons: a button is its minimum wide while the
// caption fits in it with 2 points to spare on each side, else the caption's width plus 16 points
// rounded up, never past the row's maximum; a right-aligned row is laid from its last button back,
// 8 points apart, ending 8 points before the right edge. Pure.

#include <span>
#include <vector>

namespace videodlg {

[[nodiscard]] float caption_button_width(float caption_width, float minimum, float maximum);
// The left edges of buttons of `widths` laid back from `right_edge`.
[[nodiscard]] std::vector<float> right_aligned_lefts(float right_edge, std::span<const float> widths);

}  // namespace videodlg
