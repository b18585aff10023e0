/*
 * Scales each segment's byte start and byte count to bar columns, rounding down, in the order
 * given.
 */
#include "windows/progress/segment_marks.h"

#include <algorithm>
#include <cmath>

namespace progress {

std::vector<SegmentMark> segment_marks(std::span<const SegmentSpan> segments, std::optional<std::uint64_t> size) {
  std::vector<SegmentMark> out;
  if (!size || *size == 0) return out;
  const double total = static_cast<double>(*size);
  for (const SegmentSpan& s : segments) {
    const int x = static_cast<int>(std::floor(static_cast<double>(s.start) / total * kBarColumns));
    const int w = static_cast<int>(std::floor(static_cast<double>(s.done) / total * kBarColumns));
    // A start at the very end of the file gives column 511, pulled back to 510.
    SegmentMark mark{.start_column = std::min(x, kBarColumns - 1)};
    // The start mark takes the first of the w columns. Size 1000, start 500, done 250: x = 255, w
    // = 127, fill 256 to 381.
    if (w >= 2 && x + 1 <= kBarColumns - 1) mark.fill = std::pair{x + 1, std::min(x + w - 1, kBarColumns - 1)};
    out.push_back(mark);
  }
  return out;
}

}  // namespace progress
