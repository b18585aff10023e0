#pragma once
// Fitting a row of captioned boxes designed in English to their translated captions: each box
// grows toward its caption's need up to a cap, then the overflow is taken back one point at a time
// from the boxes that can best spare it, so the row still fits where the English row stood. Pure.
#include <optional>
#include <span>
#include <vector>

namespace text {

struct RowBox {
  float x = 0, width = 0;  // design position and width
  float need = 0;          // caption_width_ceil of the translated caption for `width`
};
struct Placed {
  float x = 0, width = 0;
  bool operator==(const Placed&) const = default;
};

inline constexpr float kMinShrinkWidth = 73.0f;

[[nodiscard]] std::vector<float> row_gaps(std::span<const RowBox> boxes, float gap_cap);
// The box to take a point from: the largest key, the later one on ties; nullopt when none qualifies.
[[nodiscard]] std::optional<std::size_t> pick_shrink_box(std::span<const float> widths, std::span<const float> bounds,
                                                         bool by_slack);
// The row anchored at the right end of its last box, not left of `left_limit`.
[[nodiscard]] std::vector<Placed> fit_row(std::span<const RowBox> boxes, float gap_cap, float left_limit, float width_cap);
// The row anchored at the left end of its first box, not right of `right_limit`.
[[nodiscard]] std::vector<Placed> fit_row_from_left(std::span<const RowBox> boxes, float gap_cap, float right_limit,
                                                    float width_cap);

}  // namespace text
