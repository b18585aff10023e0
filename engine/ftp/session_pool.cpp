/*
 * Parks control connections for reuse and chooses how a connection opens its data channels.
 * Entries sit in target.idle in parking order behind idle_lock; parking appends and taking removes
 * from the same end, so a taken connection belongs to its caller alone. Expired entries leave only
 * during a take, as no timer runs here.
 */
#include "engine/ftp/session_pool.h"

#include <utility>
#include <vector>

namespace ftp {

void record_entry(FtpTarget& target, FtpConnection connection) {
  record_entry(target, std::move(connection), std::chrono::steady_clock::now());
}

void record_entry(FtpTarget& target, FtpConnection connection, std::chrono::steady_clock::time_point now) {
  {
    std::lock_guard lock(target.idle_lock);
    if (target.idle.size() < target.idle_limit) {
      target.idle.push_back(IdleEntry{.connection = std::move(connection), .parked = now});
      return;
    }
  }
  connection.close();  // a full pool: this one is not kept
}

std::optional<FtpConnection> take_entry(FtpTarget& target) {
  return take_entry(target, std::chrono::steady_clock::now());
}

std::optional<FtpConnection> take_entry(FtpTarget& target, std::chrono::steady_clock::time_point now) {
  std::vector<IdleEntry> expired;  // closed after the lock is let go
  std::optional<FtpConnection> taken;
  {
    std::lock_guard lock(target.idle_lock);
    auto& idle = target.idle;
    for (auto it = idle.begin(); it != idle.end();) {
      // The cast drops fractions of a second: 29.9 s counts as 29 and stays, 30.0 s goes.
      if (std::chrono::duration_cast<std::chrono::seconds>(now - it->parked) >= kIdleExpiry) {
        expired.push_back(std::move(*it));
        it = idle.erase(it);
      } else {
        ++it;
      }
    }
    if (!idle.empty()) {
      taken.emplace(std::move(idle.back().connection));
      idle.pop_back();
    }
  }
  for (auto& entry : expired) entry.connection.close();
  return taken;
}

// Entries past their expiry still count until the next take_entry removes them.
std::size_t idle_count(FtpTarget& target) {
  std::lock_guard lock(target.idle_lock);
  return target.idle.size();
}

// extended_passive is looked at only when passive is on, and is read on each call, so a change
// reaches the sessions configured after it.
void configure_session(const FtpTarget& target, FtpConnection& connection) {
  if (!target.passive) {
    connection.set_data_mode(DataMode::Active, target.read_timeout);
  } else if (target.extended_passive.load(std::memory_order_relaxed)) {
    connection.set_data_mode(DataMode::ExtendedPassive, target.read_timeout);
  } else {
    connection.set_data_mode(DataMode::Passive, target.read_timeout);
  }
  if (!target.adapter.is_none()) connection.set_data_connector(adapter_data_connector(target.adapter));
}

}  // namespace ftp
