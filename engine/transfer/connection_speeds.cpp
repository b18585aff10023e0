/*
 * Measures each connection's speed over a sliding window of byte-count samples and holds the
 * latest results, which the two queries read.
 */
#include "engine/transfer/connection_speeds.h"

#include <algorithm>

namespace download {

void ConnectionSpeeds::begin(std::uint32_t c) {
  Connection& connection = connections_[c];
  connection.samples.clear();
  // The held speeds stay, so fastest_other still counts this connection while current gives
  // nothing until a full window has been sampled again.
  connection.current = false;
}

void ConnectionSpeeds::sample(std::uint32_t c, Clock::time_point now, std::uint64_t received) {
  Connection& connection = connections_[c];
  auto& samples = connection.samples;
  samples.push_back(Sample{now, received});
  // The newest sample at least a window old is the base; older ones are not needed again.
  while (samples.size() > 1 && now - samples[1].at >= kWindow) samples.pop_front();
  // With a window of 10 and samples at 0, 4 and 12, the one at 4 is only 8 old, so the base stays
  // at 0.
  const Sample& base = samples.front();
  const auto span = now - base.at;
  if (span < kWindow) return;
  const double seconds = std::chrono::duration<double>(span).count();
  // A count below the base gives speed 0 instead of wrapping around.
  const std::uint64_t gained = received > base.received ? received - base.received : 0;
  const auto speed = static_cast<std::uint64_t>(static_cast<double>(gained) / seconds);
  connection.current = true;
  connection.held.push_back(speed);
  if (connection.held.size() > kHeldWindows) connection.held.pop_front();
}

void ConnectionSpeeds::forget(std::uint32_t c) { connections_.erase(c); }

std::optional<std::uint64_t> ConnectionSpeeds::current(std::uint32_t c) const {
  const auto found = connections_.find(c);
  if (found == connections_.end() || !found->second.current) return std::nullopt;
  // The best held speed speaks for c, but fastest_other takes the worst of each other connection:
  // 3 and 5 give 5 here, 3 there.
  return std::ranges::max(found->second.held);
}

std::uint64_t ConnectionSpeeds::fastest_other(std::uint32_t c) const {
  std::uint64_t fastest = 0;
  for (const auto& [number, connection] : connections_) {
    if (number != c && !connection.held.empty()) fastest = std::max(fastest, std::ranges::min(connection.held));
  }
  return fastest;
}

}  // namespace download
