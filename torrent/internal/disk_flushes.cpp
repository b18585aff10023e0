/*
 * Numbers the flushes asked for per torrent and counts the answers, so a request has been met once
 * the answered count reaches its number. With finish_ask at 3, two answers still give false and
 * the third gives true. The mutex guards all records and is released before a flush is asked for.
 */
#include "torrent/internal/disk_flushes.h"

namespace torrent::internal {

bool DiskFlushes::finished_written(const std::string& key, const Ask& ask) {
  {
    const std::lock_guard lock(mutex_);
    auto& record = records_[key];
    if (record.finish_ask != 0) return record.answered >= record.finish_ask;
    record.finish_ask = ++record.asked;
  }
  // Asked outside the lock: the engine may answer on its own thread before this returns.
  ask();
  return false;
}

void DiskFlushes::unsettle(const std::string& key) {
  const std::lock_guard lock(mutex_);
  if (const auto it = records_.find(key); it != records_.end()) it->second.finish_ask = 0;
}

void DiskFlushes::hold_piece_map(const std::string& key, std::vector<bool> pieces, const Ask& ask) {
  {
    const std::lock_guard lock(mutex_);
    auto& record = records_[key];
    // A newer map replaces one still waiting and moves the wait to the new flush, so the older map
    // is never handed out.
    record.map_ask = ++record.asked;
    record.map = std::move(pieces);
  }
  ask();
}

std::map<std::string, std::vector<bool>> DiskFlushes::take_written_maps() {
  std::map<std::string, std::vector<bool>> out;
  const std::lock_guard lock(mutex_);
  for (auto& [key, record] : records_) {
    if (record.map_ask == 0 || record.answered < record.map_ask) continue;
    out.emplace(key, std::move(record.map));
    record.map_ask = 0;
    record.map.clear();
  }
  return out;
}

void DiskFlushes::answered(const std::string& key) {
  const std::lock_guard lock(mutex_);
  const auto it = records_.find(key);
  // An answer for a torrent since forgotten went with its record.
  if (it == records_.end() || it->second.answered >= it->second.asked) return;
  ++it->second.answered;
}

void DiskFlushes::drop(const std::string& key) {
  const std::lock_guard lock(mutex_);
  records_.erase(key);
}

}  // namespace torrent::internal
