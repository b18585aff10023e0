#pragma once
// How long the service's logic steps take: a count, the longest, and the median of the latest
// steps, for the debug line the service writes when it stops. Service thread only.

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace headless {

class StepTimes {
 public:
  void add(std::chrono::steady_clock::duration took);
  // "logic steps: 1234, median 0.042 ms, longest 3.10 ms".
  [[nodiscard]] std::string summary() const;

 private:
  static constexpr std::size_t kKept = 4096;  // the median is of the latest steps only
  std::uint64_t count_ = 0;
  std::chrono::steady_clock::duration longest_{};
  std::vector<std::chrono::steady_clock::duration> latest_{};
};

}  // namespace headless
