#pragma once
// Where the segment bar of the progress window marks a download's segments: 511 columns stand
// for the file; each segment fills the columns it has downloaded and shows its start as a
// one-column mark. Pure.
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace progress {

inline constexpr int kBarColumns = 511;

struct SegmentSpan {
  std::uint64_t start = 0, done = 0;
};

struct SegmentMark {
  int start_column = 0;                      // 0 .. 510: the start mark
  std::optional<std::pair<int, int>> fill{};  // first and last filled column, inclusive
  bool operator==(const SegmentMark&) const = default;
};

// No marks for an unknown or empty size. Columns past the end are cut off.
[[nodiscard]] std::vector<SegmentMark> segment_marks(std::span<const SegmentSpan> segments,
                                                     std::optional<std::uint64_t> size);

}  // namespace progress
