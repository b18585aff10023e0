#pragma once
// The desktop's proxy answers of the last moments, by server: asking libproxy costs a parse of its
// configuration and a walk of its modules each time, and a burst of downloads from one server asks
// the same question for every one (twice each: once to choose, once to connect). An answer is used
// again for the same scheme, host and port for a short while, then asked afresh, so a change of the
// desktop's settings reaches the next downloads within that while.

#include <chrono>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace net {

class RecentProxyAnswers {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr Clock::duration kKeptFor = std::chrono::seconds(2);
  static constexpr std::size_t kMostServers = 256;

  // The answer kept for `server` when it is younger than kKeptFor, else `ask()`'s, kept from `now`.
  // Any thread; `ask` runs outside the lock, so two callers may both ask at once.
  [[nodiscard]] std::vector<std::string> answer(const std::string& server, Clock::time_point now,
                                                const std::function<std::vector<std::string>()>& ask);

 private:
  struct Kept {
    Clock::time_point at;
    std::vector<std::string> answer;
  };
  std::mutex lock_;
  std::unordered_map<std::string, Kept> kept_;
};

}  // namespace net
