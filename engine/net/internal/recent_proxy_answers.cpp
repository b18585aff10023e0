/*
 * Looks for a kept answer under the lock, asks without it on a miss, then locks again to store.
 */
#include "engine/net/internal/recent_proxy_answers.h"

namespace net {

std::vector<std::string> RecentProxyAnswers::answer(const std::string& server, Clock::time_point now,
                                                    const std::function<std::vector<std::string>()>& ask) {
  {
    const std::lock_guard guard(lock_);
    // An entry stamped later than `now`, by another thread, counts as a miss.
    if (const auto it = kept_.find(server); it != kept_.end() && now - it->second.at < kKeptFor && now >= it->second.at)
      return it->second.answer;
  }
  std::vector<std::string> fresh = ask();
  const std::lock_guard guard(lock_);
  // Expired entries are dropped only at the limit of 256; if the map is still full, the answer is
  // returned without being kept.
  if (kept_.size() >= kMostServers) std::erase_if(kept_, [&](const auto& entry) { return now - entry.second.at >= kKeptFor; });
  if (kept_.size() < kMostServers) kept_.insert_or_assign(server, Kept{now, fresh});
  return fresh;
}

}  // namespace net
