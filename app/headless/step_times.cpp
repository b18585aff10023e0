/*
 * Keeps recent step durations in a ring that `add` fills, and lets `summary` sort a copy for the
 * median.
 */
#include "app/headless/step_times.h"

#include <algorithm>

#include <fmt/format.h>

namespace headless {

void StepTimes::add(std::chrono::steady_clock::duration took) {
  // Once full, the oldest entry is overwritten: with 4096 kept, `count_` 4096 writes slot 0.
  if (latest_.size() < kKept)
    latest_.push_back(took);
  else
    latest_[count_ % kKept] = took;
  ++count_;
  longest_ = std::max(longest_, took);
}

std::string StepTimes::summary() const {
  auto sorted = latest_;
  std::ranges::sort(sorted);
  const auto ms = [](std::chrono::steady_clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
  const double median = sorted.empty() ? 0.0 : ms(sorted[sorted.size() / 2]);
  return fmt::format("logic steps: {}, median {:.3f} ms, longest {:.2f} ms", count_, median, ms(longest_));
}

}  // namespace headless
