#pragma once
// The hit and highlight areas of painted text spans. Pure; points.
#include <span>
#include <string>
#include <vector>

#include "ui/widgets/mirror.h"

namespace winui {

inline constexpr float kSpanMargin = 2;

struct TextSpan {
  widgets::RectF rect{};
  std::string text{};
  bool operator==(const TextSpan&) const = default;
};
// Each extent widened by 2 points to the left and right and paired with the text of the same
// position; extents or texts beyond the shorter list are left out.
[[nodiscard]] std::vector<TextSpan> widen_spans(std::span<const widgets::RectF> extents,
                                                std::span<const std::string> texts);

}  // namespace winui
