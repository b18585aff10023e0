#pragma once
// What the windowed program tells its crash monitor: who it is, what it holds, and what went
// wrong. Each record travels as one compact JSON text, keys in the order declared here.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace crash {

enum class MessageKind : std::uint32_t {
  Session = 1,
  Panic = 2,
  Freeze = 3,
  Responsive = 4,
  Closing = 5,
  AppState = 6,
};

struct Session {
  std::string version;
  std::string commit;
  std::string install;
  std::string os;
  std::string os_version;
  std::string arch;
  std::string language;
  bool dark = false;
  std::uint32_t pid = 0;
  std::string exe;
  std::int64_t started = 0;
  std::string renderer;
  bool operator==(const Session&) const = default;
};

struct AppState {
  std::uint64_t downloads = 0;
  std::uint64_t running = 0;
  std::uint64_t queues = 0;
  std::vector<std::string> windows;  // sorted, each once
  float scale = 1.0f;
  // Field by field; a scale that is not a number never equals anything.
  bool operator==(const AppState&) const = default;
};

struct Panic {
  std::string message;
  std::string location;
  std::string thread;
  std::string backtrace;
  bool operator==(const Panic&) const = default;
};

struct Busy {
  std::uint64_t wall_ms = 0;
  std::uint64_t cpu_ms = 0;
  std::optional<std::uint64_t> faults;
  bool operator==(const Busy&) const = default;
};

struct Freeze {
  std::uint32_t ui_thread = 0;  // the window thread's kernel thread id; 0 when unknown
  bool main = true;
  std::uint64_t seconds = 0;
  std::optional<Busy> busy;
  bool operator==(const Freeze&) const = default;
};

[[nodiscard]] std::string encode(const Session& record);
[[nodiscard]] std::string encode(const AppState& record);
[[nodiscard]] std::string encode(const Panic& record);
[[nodiscard]] std::string encode(const Freeze& record);

// A payload must be one JSON object with every field (keys in any order, unknown keys skipped, a
// key twice refused; `renderer`, `busy` and `faults` may be left out), or an array of the values
// in field order. Errors are texts for the log.
[[nodiscard]] std::expected<Session, std::string> decode_session(std::string_view payload);
[[nodiscard]] std::expected<AppState, std::string> decode_app_state(std::string_view payload);
[[nodiscard]] std::expected<Panic, std::string> decode_panic(std::string_view payload);
[[nodiscard]] std::expected<Freeze, std::string> decode_freeze(std::string_view payload);

// The scale's shortest text that reads back as the same float, always with a fraction ("1.0").
[[nodiscard]] std::string float_json(float value);

}  // namespace crash
