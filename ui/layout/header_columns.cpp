/*
 * Computes column positions for table headers, either from the captions alone or by shifting room
 * between existing columns.
 */
#include "ui/layout/header_columns.h"

#include <algorithm>
#include <cmath>

#include "ui/text/caption.h"

namespace winui {

std::vector<HeaderColumn> header_columns(const text::TextMeasure& m, std::span<const std::string_view> captions,
                                         const HeaderLimits& limits) {
  // std::clamp needs its lower bound not to exceed its upper one.
  const float maximum = std::max(limits.minimum, limits.maximum);
  std::vector<HeaderColumn> columns;
  columns.reserve(captions.size());
  float x = limits.left;
  for (const std::string_view caption : captions) {
    const float need = std::ceil(m.width(text::strip_access_marks(caption).text));
    const float width = std::clamp(need, limits.minimum, maximum);
    columns.push_back(HeaderColumn{.x = x, .width = width});
    x += width + limits.spacing;
  }
  return columns;
}

// Example: left 0, edges 50, 100, 200, needs 60, 70, 40, donor 2. The widths are 50, 50, 100 and
// the donor can spare 60; the others take 10 and 20, which gives edges 60, 130, 200.
std::vector<float> widened_edges(float left, std::span<const float> edges, std::span<const float> needs,
                                 std::size_t donor) {
  std::vector<float> widths;
  widths.reserve(edges.size());
  for (std::size_t c = 0; c < edges.size(); ++c) widths.push_back(edges[c] - (c == 0 ? left : edges[c - 1]));
  // An index past the last column leaves the edges as they are; this also covers an empty table.
  if (donor >= widths.size()) return {edges.begin(), edges.end()};
  // A donor without an entry in needs may shrink to zero.
  float spare = std::max(0.0f, widths[donor] - (donor < needs.size() ? needs[donor] : 0.0f));
  for (std::size_t c = 0; c < widths.size() && c < needs.size(); ++c) {
    if (c == donor) continue;
    const float grow = std::min(spare, std::max(0.0f, needs[c] - widths[c]));
    widths[c] += grow;
    widths[donor] -= grow;
    spare -= grow;
  }
  std::vector<float> out;
  out.reserve(widths.size());
  float x = left;
  for (const float w : widths) out.push_back(x += w);
  // Summing floats can drift slightly, so the table's right edge is copied back exactly.
  if (!out.empty()) out.back() = edges.back();
  return out;
}

}  // namespace winui
