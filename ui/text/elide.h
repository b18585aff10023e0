#pragma once
// Cutting one line of text to a width with "...", at the end or in the middle.
#include <string>
#include <string_view>

#include "ui/text/text_measure.h"

namespace text {

inline constexpr std::string_view kEllipsis = "...";

// The text, or its longest prefix (whole characters) followed by "..." that fits; "..." alone
// when nothing fits.
[[nodiscard]] std::string elide_to_width(const TextMeasure& m, std::string_view text, float width);
// The first floor(2n/5) of n kept characters, "...", the last n - floor(2n/5).
[[nodiscard]] std::string middle_elide(std::string_view text, std::size_t keep);
// The text cut in the middle to the width, so its end (an extension) stays visible.
[[nodiscard]] std::string middle_elide_to_width(const TextMeasure& m, std::string_view text, float width);

}  // namespace text
