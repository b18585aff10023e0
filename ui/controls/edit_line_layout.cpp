/*
 * Turns a shaped line into caret positions and answers questions about them. line_carets walks the
 * glyphs from left to right, builds one box per cluster, and gives each grapheme bound an x, so
 * bounds and x run in parallel. The other functions use that result to map a pointer to a caret,
 * an offset to its index and a byte range to highlight spans; scrolling needs only widths.
 */
#include "ui/controls/edit_line_layout.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "ui/controls/text_bounds.h"

namespace winui {

LineCarets line_carets(const fonts::TextShaper& shaper, std::string_view shown, bool right_to_left) {
  LineCarets line;
  line.bounds = grapheme_bounds(shown);
  const auto glyphs = shaper.shape(shown, right_to_left);
  struct Box {
    float left, right;
    std::size_t from;
    bool rtl;
  };
  std::vector<Box> boxes;
  float pen = 0;
  for (const fonts::ShapedGlyph& g : glyphs) {
    // Glyphs of one cluster (a base and its marks, a ligature) make one box.
    if (!boxes.empty() && boxes.back().from == g.cluster) {
      boxes.back().left = std::min(boxes.back().left, pen);
      boxes.back().right = std::max(boxes.back().right, pen + g.advance);
    } else {
      boxes.push_back({pen, pen + g.advance, g.cluster, g.right_to_left});
    }
    pen += g.advance;
  }
  line.width = pen;
  std::vector<std::size_t> starts;
  for (const Box& b : boxes) starts.push_back(b.from);
  std::sort(starts.begin(), starts.end());
  // Boxes stand in visual order, so in right-to-left text the next box is not the next bytes. The
  // sorted starts give each cluster's end: with starts 0, 2, 3 and 5 bytes, the cluster at 2 ends
  // at 3 and the one at 3 ends at 5.
  const auto end_of = [&](std::size_t from) {
    const auto it = std::upper_bound(starts.begin(), starts.end(), from);
    return it == starts.end() ? shown.size() : *it;
  };
  for (const Box& b : boxes) line.clusters.push_back({b.left, b.right, b.from, end_of(b.from)});

  line.x.reserve(line.bounds.size());
  for (std::size_t at : line.bounds) {
    // A bound that no cluster covers repeats the previous x, which keeps one x for each bound.
    float x = line.x.empty() ? (right_to_left ? pen : 0) : line.x.back();
    bool found = false;
    for (std::size_t i = 0; i < boxes.size() && !found; ++i) {
      const std::size_t to = line.clusters[i].to;
      const Box& b = boxes[i];
      if (at >= b.from && at < to) {
        // The caret stands before the character at `at`: at its box's leading edge, or a share of a
        // ligature's box.
        const float share = static_cast<float>(at - b.from) / static_cast<float>(to - b.from);
        // For a box from 20 to 32 over bytes 0..3, offset 1 is a third of the way in: 24 left to
        // right, 28 right to left.
        x = b.rtl ? b.right - share * (b.right - b.left) : b.left + share * (b.right - b.left);
        found = true;
      }
    }
    if (!found && at == shown.size()) {
      // The end: after the last character, at its trailing edge.
      for (std::size_t i = 0; i < boxes.size(); ++i) {
        if (line.clusters[i].to == shown.size()) x = boxes[i].rtl ? boxes[i].left : boxes[i].right;
      }
      if (boxes.empty()) x = 0;
    }
    line.x.push_back(x);
  }
  return line;
}

std::size_t nearest_caret(const LineCarets& line, float x) {
  std::size_t best = 0;
  float distance = std::numeric_limits<float>::max();
  for (std::size_t i = 0; i < line.x.size(); ++i) {
    const float d = std::fabs(line.x[i] - x);
    // On a tie the earlier caret wins; a line without carets gives 0.
    if (d < distance) {
      distance = d;
      best = i;
    }
  }
  return best;
}

std::size_t caret_index(const LineCarets& line, std::size_t at) {
  // An offset inside a grapheme falls back to its start: with bounds 0, 1, 3, offset 2 gives index
  // 1.
  const auto it = std::upper_bound(line.bounds.begin(), line.bounds.end(), at);
  return it == line.bounds.begin() ? 0 : static_cast<std::size_t>(std::prev(it) - line.bounds.begin());
}

std::vector<std::pair<float, float>> selection_spans(const LineCarets& line, std::size_t from, std::size_t to) {
  std::vector<std::pair<float, float>> spans;
  if (from >= to) return spans;
  for (const LineCarets::Cluster& c : line.clusters) {
    if (c.from < from || c.to > to) continue;
    // Touching clusters join into one span; in mixed-direction text one byte range may still give
    // several.
    if (!spans.empty() && std::fabs(spans.back().second - c.left) < 0.5f) {
      spans.back().second = c.right;
    } else {
      spans.emplace_back(c.left, c.right);
    }
  }
  return spans;
}

float scroll_to_caret(float scroll, float caret_x, float view_width, float line_width) {
  if (line_width <= view_width) return 0;
  if (caret_x - scroll < 0) scroll = caret_x;
  // One pixel is kept for the caret: with a view of 100 and a line of 150, a caret at 150 scrolls
  // to 51, which is also the upper limit below.
  if (caret_x - scroll > view_width - 1) scroll = caret_x - view_width + 1;
  // No empty room after the line's end while the line is longer than the view.
  return std::clamp(scroll, 0.0f, line_width - view_width + 1);
}

}  // namespace winui
