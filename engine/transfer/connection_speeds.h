#pragma once
// The steady speed of each connection of one download, the yardstick of the slow-connection test:
// a connection is much slower only than connections that are faster now. A connection's window
// speed is its rate over the last two seconds of an attempt, counted from its first sample on, so
// the burst a server sends at a request's start (a second's worth at once, or a first megabyte
// before its limit applies) never makes the others look slow when it came before that sample.
// A speed counts only as it held over the last kHeldWindows window speeds (this attempt's and the
// ones before it): a connection is as slow as its best of them, and as fast as its worst. A burst
// inside a window (a request's first megabyte that came late, or a server that holds connections
// to an average rate catching up after the client stalled) or a window that spans such a stall
// of the client's own then never makes one connection look much slower than another. Not locked:
// only the download's own strand calls it.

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
  // The window speeds a speed must have held through: two seconds of half-second samples.
  static constexpr std::size_t kHeldWindows = 4;

  // A new attempt of connection `c` begins: its samples start again, its last steady speed stays
  // the others' yardstick until the new attempt has one.
  void begin(std::uint32_t c);
  // Connection `c` has received `received` bytes in its current attempt by `now`.
  void sample(std::uint32_t c, Clock::time_point now, std::uint64_t received);
  // The connection has ended: its speed no longer counts.
  void forget(std::uint32_t c);

  // The steady speed of `c` (bytes per second): the best of its held window speeds; none before
  // the samples of its current attempt span the window.
  [[nodiscard]] std::optional<std::uint64_t> current(std::uint32_t c) const;
  // The fastest speed the other connections held: of each, the worst of its held window speeds;
  // 0 when none has one.
  [[nodiscard]] std::uint64_t fastest_other(std::uint32_t c) const;

 private:
  struct Sample {
    Clock::time_point at{};
    std::uint64_t received = 0;
  };
  struct Connection {
    std::deque<Sample> samples{};  // of the current attempt, oldest first
    bool current = false;  // the current attempt has a window speed
    std::deque<std::uint64_t> held{};  // the newest window speeds, of this or earlier attempts, oldest first
  };
  std::map<std::uint32_t, Connection> connections_;
};

}  // namespace download
