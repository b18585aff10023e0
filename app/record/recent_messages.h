#pragma once
// The application record's recent messages: the newest 50 texts with the time each was added.
// Owner's thread (the App's).

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

namespace app {

struct App;

struct RecentMessage {
  std::optional<std::int64_t> time;  // whole seconds since 1970-01-01 UTC; none before that
  std::string text;
  bool operator==(const RecentMessage&) const = default;
};

inline constexpr std::size_t kRecentMessagesCap = 50;

// Whole seconds since 1970 of a system-clock time, or none when it lies before 1970.
[[nodiscard]] std::optional<std::int64_t> seconds_since_1970(std::chrono::system_clock::time_point when);
// Adds a message; when the list holds kRecentMessagesCap already, the oldest goes first.
void push_recent(std::deque<RecentMessage>& list, RecentMessage message);

// Adds `text` to the App's recent messages with the current time.
void push_message(App& app, std::string_view text);
void push_message_text(App& app, std::string text);

}  // namespace app
