/*
 * Shortens text by searching for the largest number of kept characters whose result, dots
 * included, fits the width. Both width functions return text that already fits unchanged, and
 * otherwise differ just in the candidate they build.
 */
#include "ui/text/elide.h"

#include <vector>

namespace text {
namespace {

// The largest k in 0..n whose candidate fits.
template <class Candidate>
std::size_t largest_fitting(const TextMeasure& m, std::size_t n, float width, Candidate&& candidate) {
  // The halving relies on candidates not getting narrower as k grows. 0 is never measured, so it
  // is the answer even when "..." alone is too wide.
  std::size_t low = 0, high = n;
  while (low < high) {
    // Rounded up: with low 3 and high 4, rounding down would try 3 forever.
    const std::size_t mid = (low + high + 1) / 2;
    if (m.width(candidate(mid)) <= width) {
      low = mid;
    } else {
      high = mid - 1;
    }
  }
  return low;
}

}  // namespace

std::string elide_to_width(const TextMeasure& m, std::string_view text, float width) {
  if (m.width(text) <= width) return std::string(text);
  const auto chars = characters(text);
  const auto candidate = [&](std::size_t k) { return join(chars, 0, k) + std::string(kEllipsis); };
  return candidate(largest_fitting(m, chars.size(), width, candidate));
}

std::string middle_elide(std::string_view text, std::size_t keep) {
  const auto chars = characters(text);
  // Without this limit the tail's start below would wrap under zero.
  keep = std::min(keep, chars.size());
  // Keeping 7 gives 2 at the head and 5 at the tail.
  const std::size_t head = keep * 2 / 5;
  return join(chars, 0, head) + std::string(kEllipsis) + join(chars, chars.size() - (keep - head), chars.size());
}

std::string middle_elide_to_width(const TextMeasure& m, std::string_view text, float width) {
  if (m.width(text) <= width) return std::string(text);
  const std::size_t n = characters(text).size();
  const auto candidate = [&](std::size_t k) { return middle_elide(text, k); };
  return candidate(largest_fitting(m, n, width, candidate));
}

}  // namespace text
