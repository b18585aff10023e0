#include "engine/transfer/hosts_table.h"

#include <algorithm>

namespace hosts {
namespace {

// Ages are compared in whole seconds.
bool expired(const HostLimit& entry, Clock::time_point now) {
  return std::chrono::duration_cast<std::chrono::seconds>(now - entry.since) >= kLimitLifetime;
}

bool active(const HostLimit& entry, Clock::time_point now) { return entry.count >= 2 && !expired(entry, now); }

}  // namespace

std::optional<std::uint32_t> HostsTable::note_refusal(const std::string& host, std::uint32_t connections,
                                                      Clock::time_point now) {
  const std::uint32_t n = std::max<std::uint32_t>(connections, 1);
  std::lock_guard lock(mu_);
  auto [it, inserted] = entries_.try_emplace(host, HostLimit{.since = now, .limit = n, .count = 0});
  HostLimit& entry = it->second;
  if (!expired(entry, now)) {
    entry.limit = std::max(entry.limit, n);
    ++entry.count;
  } else {
    entry.limit = n;
    entry.count = 1;
  }
  entry.since = now;
  if (entry.count >= 2) return entry.limit;
  return std::nullopt;
}

std::optional<std::uint32_t> HostsTable::limit_for(const std::string& host, Clock::time_point now) {
  std::lock_guard lock(mu_);
  auto it = entries_.find(host);
  if (it == entries_.end()) return std::nullopt;
  if (expired(it->second, now)) {
    entries_.erase(it);
    return std::nullopt;
  }
  if (it->second.count >= 2) return it->second.limit;
  return std::nullopt;
}

void HostsTable::note_working(const std::string& host, std::uint32_t connections) {
  std::lock_guard lock(mu_);
  auto it = entries_.find(host);
  if (it != entries_.end() && it->second.limit < connections) it->second.limit = connections;
}

std::vector<std::pair<std::string, std::uint32_t>> HostsTable::snapshot(Clock::time_point now) const {
  std::vector<std::pair<std::string, std::uint32_t>> out;
  {
    std::lock_guard lock(mu_);
    for (const auto& [host, entry] : entries_) {
      if (active(entry, now)) out.emplace_back(host, entry.limit);
    }
  }
  std::sort(out.begin(), out.end());
  return out;
}

std::optional<std::uint32_t> note_refusal(HostsTable& table, const std::string& host, std::uint32_t connections) {
  return table.note_refusal(host, connections, Clock::now());
}

std::optional<std::uint32_t> limit_for(HostsTable& table, const std::string& host) {
  return table.limit_for(host, Clock::now());
}

void note_working(HostsTable& table, const std::string& host, std::uint32_t connections) {
  table.note_working(host, connections);
}

std::vector<std::pair<std::string, std::uint32_t>> snapshot(const HostsTable& table) {
  return table.snapshot(Clock::now());
}

std::vector<LearnedLimit> learned_limits(const HostsTable& table) {
  std::vector<LearnedLimit> out;
  for (auto& [host, limit] : snapshot(table)) out.push_back(LearnedLimit{.host = std::move(host), .connections = limit});
  return out;
}

}  // namespace hosts
