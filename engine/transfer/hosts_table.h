#pragma once
// Connection limits learned per server host. Some servers refuse a download's extra connections
// once it holds a certain number; the table remembers how many such a host accepted, so the next
// download from it starts no more. A limit is believed only after the second refusal within ten
// minutes and is forgotten ten minutes after the last refusal. One table per process, shared by
// every download through its options; every operation takes the table's lock for its whole body.

#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/transfer/learned_limit.h"

namespace hosts {

using Clock = std::chrono::steady_clock;

inline constexpr std::chrono::seconds kLimitLifetime{600};

struct HostLimit {
  Clock::time_point since{};  // when a refusal was last noted
  std::uint32_t limit = 0;
  std::uint32_t count = 0;  // refusals since the entry was (re)started
};

class HostsTable {
 public:
  // The limit when the entry is active after this note (a second refusal within ten minutes).
  std::optional<std::uint32_t> note_refusal(const std::string& host, std::uint32_t connections, Clock::time_point now);
  // The limit of an active entry; an entry ten minutes old is removed.
  std::optional<std::uint32_t> limit_for(const std::string& host, Clock::time_point now);
  // Raises an existing entry's limit to `connections`; creates nothing.
  void note_working(const std::string& host, std::uint32_t connections);
  // (host, limit) of the active entries, sorted by host bytes, then limit.
  [[nodiscard]] std::vector<std::pair<std::string, std::uint32_t>> snapshot(Clock::time_point now) const;

 private:
  mutable std::mutex mu_;
  std::unordered_map<std::string, HostLimit> entries_;
};

// The table's operations at the current monotonic time. Any thread.
std::optional<std::uint32_t> note_refusal(HostsTable& table, const std::string& host, std::uint32_t connections);
std::optional<std::uint32_t> limit_for(HostsTable& table, const std::string& host);
void note_working(HostsTable& table, const std::string& host, std::uint32_t connections);
[[nodiscard]] std::vector<std::pair<std::string, std::uint32_t>> snapshot(const HostsTable& table);
// The limits a settings page shows: confirmed ones less than ten minutes old, sorted by host bytes.
// A copy; the table is not changed.
[[nodiscard]] std::vector<LearnedLimit> learned_limits(const HostsTable& table);

}  // namespace hosts
