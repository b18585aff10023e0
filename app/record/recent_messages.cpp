/*
 * Keeps a short log in the App: a text is stamped with the system clock's time and put at the end
 * of a deque that loses its oldest entries first.
 */
#include "app/record/recent_messages.h"

#include <utility>

#include "app/app.h"

namespace app {

std::optional<std::int64_t> seconds_since_1970(std::chrono::system_clock::time_point when) {
  const auto since = when.time_since_epoch();
  // Tested before the cast, which rounds toward zero: half a second before 1970 would otherwise
  // come out as 0.
  if (since < std::chrono::system_clock::duration::zero()) return std::nullopt;
  return std::chrono::duration_cast<std::chrono::seconds>(since).count();
}

void push_recent(std::deque<RecentMessage>& list, RecentMessage message) {
  while (list.size() >= kRecentMessagesCap) list.pop_front();
  list.push_back(std::move(message));
}

void push_message(App& app, std::string_view text) { push_message_text(app, std::string(text)); }

void push_message_text(App& app, std::string text) {
  push_recent(app.recent_messages, {seconds_since_1970(std::chrono::system_clock::now()), std::move(text)});
}

}  // namespace app
