#pragma once
// The preferred address of a host: the one that accepted a TCP connection first in a short race,
// remembered for five minutes, so that the connections of a download and the next downloads from
// the same host talk to one server.

#include "engine/net/adapters.h"

#include <asio/awaitable.hpp>
#include <asio/ip/address.hpp>

#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace dns {

struct RaceTiming {
  std::chrono::milliseconds deadline{3000};  // the race ends this long after its start
  std::chrono::milliseconds stagger{250};    // the next attempt starts when none finished before
};

// Process-wide table of chosen addresses by host and port. Thread-safe; its lock is never held
// across a wait.
class PreferredAddresses {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::seconds kLifetime{300};

  // The address chosen for (host, port) less than five minutes before `now`.
  [[nodiscard]] std::optional<asio::ip::address> lookup(const std::string& host, std::uint16_t port,
                                                        Clock::time_point now) const;
  void store(const std::string& host, std::uint16_t port, const asio::ip::address& ip, Clock::time_point now);

 private:
  mutable std::mutex mu_;
  std::map<std::pair<std::string, std::uint16_t>, std::pair<asio::ip::address, Clock::time_point>> entries_;
};

[[nodiscard]] PreferredAddresses& preferred_addresses();

// Connects to the addresses in order, a new attempt every `stagger` (at once after a failure),
// through the adapter; the index of the first that connects, or nothing by the deadline. Attempts
// still running are cancelled and every connection is closed before it returns.
asio::awaitable<std::optional<std::size_t>> race_addresses(std::vector<asio::ip::address> addresses,
                                                           std::uint16_t port, net::AdapterChoice adapter,
                                                           RaceTiming timing);

// `addresses` with the preferred one first: the remembered one if it is still in the list, else the
// race's winner (then remembered); unchanged when nobody wins. `port` is the port the connections
// will use. Meant for two or more addresses the adapter reaches.
asio::awaitable<std::vector<asio::ip::address>> choose_preferred(std::string host,
                                                                 std::vector<asio::ip::address> addresses,
                                                                 std::uint16_t port, net::AdapterChoice adapter,
                                                                 RaceTiming timing);

}  // namespace dns
