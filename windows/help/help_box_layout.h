#pragma once
// The help box of the Options dialog: the widths of its labels and the rows its texts sit in.
// UI thread (translation).
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "ui/text/text_measure.h"

namespace winui {

// Each label translated and measured, rounded up to a whole point.
[[nodiscard]] std::vector<float> label_widths(const text::TextMeasure& measure,
                                              std::span<const std::string_view> labels);

inline constexpr float kRowTextMargin = 16;  // a row's height beyond its text

struct RowBand {
  float top = 0;                      // the first row starts here
  float bottom = 0;                   // the last row ends here
  std::optional<float> fixed_height{};  // every row this high instead of fitting its text
  float max_height = 0;               // caps a fitted row
};
struct TextRow {
  float y = 0, height = 0;
  float text_y = 0;  // the text's top
  bool operator==(const TextRow&) const = default;
};
// One row per text height, stacked downwards from the top: the fixed height, or the text's height
// plus 16 held at the maximum; the last row reaches the bottom (none of its height below 0). The
// text is centred in its row, its top rounded down to a whole point.
[[nodiscard]] std::vector<TextRow> row_layout(std::span<const float> text_heights, const RowBand& band);

}  // namespace winui
