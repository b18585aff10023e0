#pragma once
#include <fmt/core.h>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

// Process-wide logging by module path ("zarodownload::engine"). Lines read
// "2024-05-01 13:04:05.123 WARN  zarodownload::engine: message" and go to standard error and
// any added sinks. Every function here may be called from any thread.
namespace logging {

// Ordered by severity; a message is written when its level is at or above the module's level.
enum class Level : std::uint8_t { trace, debug, info, warn, error, off };

[[nodiscard]] std::string_view to_string(Level level);  // "trace" ... "off"
// Case-insensitive "error", "warn", "info", "debug", "trace", "off"; nullopt otherwise.
[[nodiscard]] std::optional<Level> parse_level(std::string_view text);

struct Filter {
  Level default_level = Level::warn;
  std::vector<std::pair<std::string, Level>> modules;  // module prefix and its level

  // Level of the longest prefix of `module` listed in `modules`, matching whole "::"-separated
  // segments; `default_level` when none matches.
  [[nodiscard]] Level level_for(std::string_view module) const;
  bool operator==(const Filter&) const = default;
};

// Warnings and above; the program's own components ("zarodownload", "vorq", "vorq_app",
// "vorq_engine", "vorq_torrent", "vorq_crash", "vorq_tools", "vorq_ipc" and below) at info; the
// core-file reader and unwinder ("dwfl") at error.
[[nodiscard]] Filter default_filter();

struct ParsedFilter {
  Filter filter;
  std::vector<std::string> invalid;  // parts that were ignored, as written
};

// Pure. `text` is comma-separated parts: a level sets the default, "module=level" a module's
// level; later parts win. Without a default part the default is warn. Empty parts are skipped.
[[nodiscard]] ParsedFilter parse_filter(std::string_view text);

// Replaces the filter of every logger, current and future. Empty or blank text means
// default_filter(). Invalid parts are reported once, as a warning from "zarodownload::logging".
void init(std::string_view filter_text);
// init() with the environment variable VORQ_LOG (unset counts as empty).
void init_from_env();

// Current filter's level for `module`.
[[nodiscard]] Level level_for(std::string_view module);

namespace detail {
struct Module;
}

// A cheap handle on one module's logger; copies share it. Loggers live until the process ends.
class Logger {
 public:
  [[nodiscard]] bool enabled(Level level) const;
  [[nodiscard]] std::string_view module() const;

  template <class... A>
  void log(Level level, fmt::format_string<A...> format, A&&... args) const {
    if (enabled(level)) write(level, fmt::vformat(format, fmt::make_format_args(args...)));
  }
  template <class... A>
  void error(fmt::format_string<A...> format, A&&... args) const {
    log(Level::error, format, std::forward<A>(args)...);
  }
  template <class... A>
  void warn(fmt::format_string<A...> format, A&&... args) const {
    log(Level::warn, format, std::forward<A>(args)...);
  }
  template <class... A>
  void info(fmt::format_string<A...> format, A&&... args) const {
    log(Level::info, format, std::forward<A>(args)...);
  }
  template <class... A>
  void debug(fmt::format_string<A...> format, A&&... args) const {
    log(Level::debug, format, std::forward<A>(args)...);
  }
  template <class... A>
  void trace(fmt::format_string<A...> format, A&&... args) const {
    log(Level::trace, format, std::forward<A>(args)...);
  }

  // Writes `message` as is if `level` passes the filter.
  void write(Level level, std::string_view message) const;

 private:
  friend Logger get(std::string_view module);
  explicit Logger(detail::Module* module) : module_(module) {}
  detail::Module* module_;
};

// The logger for `module`, created on first use and cached.
[[nodiscard]] Logger get(std::string_view module);

using SinkId = std::uint64_t;

// File sinks write each line through as it is logged: a process killed right after logging leaves
// the line in the file.
// Appends lines to `file`, creating its folder. Fails with the error of creating or opening it.
[[nodiscard]] std::expected<SinkId, std::error_code> add_file_sink(
    const std::filesystem::path& file);
// Appends lines to `file` and rotates it before a line would take it above `max_bytes`: the
// current file becomes "<stem>.1<ext>", number 1 becomes 2 and so on, keeping `kept_files` older
// ones. Its size at opening counts, so earlier runs' lines count towards the limit.
[[nodiscard]] std::expected<SinkId, std::error_code> add_rotating_file_sink(
    const std::filesystem::path& file, std::size_t max_bytes, std::size_t kept_files);
// Calls `on_line` with each formatted line (no line end) on the thread that logs, under the
// output lock: it must not log itself.
SinkId add_line_sink(std::function<void(std::string_view line)> on_line);
void remove_sink(SinkId id);
// Standard error output is on until turned off (for tests and windowless children).
void set_stderr_enabled(bool enabled);
void flush();

}  // namespace logging
