#pragma once
// The steady speed of each connection of one download, the yardstick of the slow-connection test:
// a connection is much slower only than connections that are faster now. A connection's steady
// speed is its rate over the last two seconds of an attempt, counted from its first sample on, so
// the burst a server sends at a request's start (a second's worth at once, or a first megabyte
// before its limit applies) never makes the others look slow. Not locked: only the download's
// own strand calls it.

#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>

namespace download {

class ConnectionSpeeds {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr Clock::duration kWindow = std::chrono::seconds(2);

  // A new attempt of connection `c` begins: its samples start again, its last steady speed stays
  // the others' yardstick until the new attempt has one.
  void begin(std::uint32_t c);
  // Connection `c` has received `received` bytes in its current attempt by `now`.
  void sample(std::uint32_t c, Clock::time_point now, std::uint64_t received);
  // The connection has ended: its speed no longer counts.
  void forget(std::uint32_t c);

  // The steady speed of the current attempt of `c` (bytes per second); none before its samples
  // span the window.
  [[nodiscard]] std::optional<std::uint64_t> current(std::uint32_t c) const;
  // The fastest last steady speed among the other connections; 0 when none has one.
  [[nodiscard]] std::uint64_t fastest_other(std::uint32_t c) const;

 private:
  struct Sample {
    Clock::time_point at{};
    std::uint64_t received = 0;
  };
  struct Connection {
    std::deque<Sample> samples{};  // of the current attempt, oldest first
    std::optional<std::uint64_t> current{};
    std::optional<std::uint64_t> last{};  // of this or an earlier attempt
  };
  std::map<std::uint32_t, Connection> connections_;
};

}  // namespace download
