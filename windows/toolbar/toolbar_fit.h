#pragma once
// How wide each toolbar button is drawn: its natural width (the caption's width rounded, plus 12),
// never below 66, and while all of them do not fit the band, capped at one common width found by
// bisection, so that the widest buttons shrink first and all to the same whole number of points.
// Split buttons carry a 15-point drop-down part on top. Pure.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace chrome {

inline constexpr float kToolbarButtonMin = 66;
inline constexpr float kToolbarDropDownWidth = 15;
inline constexpr float kToolbarCaptionPad = 12;

// The split buttons: "Add Torrent", "Start Queue" and "Stop Queue".
[[nodiscard]] bool toolbar_split(std::uint8_t slot);

struct ToolbarFitButton {
  float natural = 0;  // round(caption width) + 12
  bool split = false;
};

// The common cap on the buttons' bodies; none when every button fits at its natural width. When
// even the smallest widths do not fit, 66: the buttons run past the band's end.
[[nodiscard]] std::optional<float> toolbar_width_cap(std::span<const ToolbarFitButton> buttons, float width);

// A button's body under the cap, and its whole width with the drop-down part.
[[nodiscard]] float toolbar_body_width(float natural, std::optional<float> cap);
[[nodiscard]] float toolbar_full_width(const ToolbarFitButton& button, std::optional<float> cap);

}  // namespace chrome
