/*
 * Routes messages from per-module loggers into one shared distributing sink, which passes them to
 * standard error and to the sinks added later. A message is first checked against its module's
 * atomic level, without a lock, and only then handed to spdlog, whose own level is left fully
 * open. A registry under one mutex holds the filter, the module table and the added sinks.
 * Replacing the filter rewrites the levels of the modules that already exist, while later ones
 * read theirs from the stored filter when created. The shared sink has its own lock, so writing a
 * line does not touch the registry's mutex.
 */
#include "core/log.h"
#include "core/ascii.h"

#include <spdlog/logger.h>
#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/base_sink.h>
#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/sinks/dist_sink.h>
#include <spdlog/sinks/rotating_file_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>

#include <pthread.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>

namespace logging {

namespace detail {
// Logger handles hold a raw pointer to this, so its address must not change and it must never be
// freed: the registry owns it through a unique_ptr and erases no entry. The level is atomic
// because init() stores it while other threads log.
struct Module {
  std::string name;
  std::atomic<Level> level;
  std::shared_ptr<spdlog::logger> logger;
};
}  // namespace detail

namespace {

constexpr std::string_view kFilterVariable = "VORQ_LOG";
constexpr std::string_view kOwnModule = "zarodownload::logging";

// "name" or "name::name...", names of letters, digits, '_' and '-'.
bool is_module_path(std::string_view s) {
  while (true) {
    // Each round checks one segment: "a::b" passes as "a" then "b". "a::" leaves an empty last
    // segment and fails, and "a:b" fails because a single ':' is not an allowed character.
    std::size_t sep = s.find("::");
    std::string_view segment = s.substr(0, sep);
    if (segment.empty()) return false;
    for (char c : segment) {
      bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                c == '_' || c == '-';
      if (!ok) return false;
    }
    if (sep == std::string_view::npos) return true;
    s.remove_prefix(sep + 2);
  }
}

spdlog::level::level_enum to_spdlog(Level level) {
  switch (level) {
    case Level::trace: return spdlog::level::trace;
    case Level::debug: return spdlog::level::debug;
    case Level::info: return spdlog::level::info;
    case Level::warn: return spdlog::level::warn;
    case Level::error: return spdlog::level::err;
    case Level::off: return spdlog::level::off;
  }
  return spdlog::level::off;
}

// Fixed-width upper-case level names, so messages line up.
class LevelFlag final : public spdlog::custom_flag_formatter {
 public:
  void format(const spdlog::details::log_msg& msg, const std::tm&,
              spdlog::memory_buf_t& dest) override {
    std::string_view name;
    switch (msg.level) {
      case spdlog::level::trace: name = "TRACE"; break;
      case spdlog::level::debug: name = "DEBUG"; break;
      case spdlog::level::info: name = "INFO "; break;
      case spdlog::level::warn: name = "WARN "; break;
      default: name = "ERROR"; break;
    }
    dest.append(name.data(), name.data() + name.size());
  }
  // spdlog copies a formatter by cloning its custom flags, so each flag must be able to make
  // another of itself.
  std::unique_ptr<custom_flag_formatter> clone() const override {
    return std::make_unique<LevelFlag>();
  }
};

// The logging thread's name, or its id when it has none.
class ThreadFlag final : public spdlog::custom_flag_formatter {
 public:
  void format(const spdlog::details::log_msg& msg, const std::tm&,
              spdlog::memory_buf_t& dest) override {
    char name[32] = {};
    // This names the thread that logs only because the loggers are synchronous and format inside
    // the log call. With an asynchronous logger it would name the worker thread.
    if (pthread_getname_np(pthread_self(), name, sizeof name) != 0 || name[0] == '\0')
      fmt::format_to(std::back_inserter(dest), "{}", msg.thread_id);
    else
      dest.append(name, name + std::strlen(name));
  }
  std::unique_ptr<custom_flag_formatter> clone() const override {
    return std::make_unique<ThreadFlag>();
  }
};

std::unique_ptr<spdlog::formatter> make_formatter() {
  auto formatter = std::make_unique<spdlog::pattern_formatter>();
  // The flag must be added before set_pattern, which compiles the pattern and looks up '*' at that
  // moment. "%^" and "%$" mark the part a colour sink paints; other sinks get plain text.
  formatter->add_flag<LevelFlag>('*').set_pattern("%Y-%m-%d %H:%M:%S.%e %^%*%$ %n: %v");
  return formatter;
}

// Log files also name the thread: "2024-05-01 13:04:05.123 WARN  [worker] zarodownload::engine: ...".
std::unique_ptr<spdlog::formatter> make_file_formatter() {
  auto formatter = std::make_unique<spdlog::pattern_formatter>();
  formatter->add_flag<LevelFlag>('*').add_flag<ThreadFlag>('&').set_pattern(
      "%Y-%m-%d %H:%M:%S.%e %* [%&] %n: %v");
  return formatter;
}

// Hands formatted lines to a callback. base_sink holds its mutex around sink_it_, so calls for one
// sink never overlap.
class LineSink final : public spdlog::sinks::base_sink<std::mutex> {
 public:
  explicit LineSink(std::function<void(std::string_view)> on_line) : on_line_(std::move(on_line)) {}

 protected:
  void sink_it_(const spdlog::details::log_msg& msg) override {
    spdlog::memory_buf_t buffer;
    formatter_->format(msg, buffer);
    // A view into the local buffer, valid only during the callback. The loop below drops the line
    // end added by the formatter and any the message ended with: "done\n" arrives ending in
    // "done".
    std::string_view line(buffer.data(), buffer.size());
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    on_line_(line);
  }
  void flush_() override {}

 private:
  std::function<void(std::string_view)> on_line_;
};

struct Registry {
  Registry()
      : output(std::make_shared<spdlog::sinks::dist_sink_mt>()),
        stderr_sink(std::make_shared<spdlog::sinks::stderr_color_sink_mt>()) {
    stderr_sink->set_formatter(make_formatter());
    output->add_sink(stderr_sink);
  }

  std::mutex mutex;  // guards everything below except the sinks inside `output`
  Filter filter = default_filter();
  // Entries are only added, never removed. std::less<> lets get() search by string_view without
  // building a string.
  std::map<std::string, std::unique_ptr<detail::Module>, std::less<>> modules;
  std::shared_ptr<spdlog::sinks::dist_sink_mt> output;  // every module logger writes here
  std::shared_ptr<spdlog::sinks::sink> stderr_sink;
  // Tells whether stderr_sink is in `output` at the moment; the two must change together.
  bool stderr_enabled = true;
  std::map<SinkId, std::shared_ptr<spdlog::sinks::sink>> extra_sinks;
  // Counts up and is not reused, so an id kept after its sink was removed cannot remove a newer
  // one.
  SinkId next_sink = 1;
};

// Never destroyed, so code running during static destruction can still log.
Registry& registry() {
  static Registry* r = new Registry();
  return *r;
}

SinkId add_sink(std::shared_ptr<spdlog::sinks::sink> sink,
               std::unique_ptr<spdlog::formatter> formatter = make_formatter()) {
  Registry& r = registry();
  // Set before the sink is attached, so no line goes out in spdlog's default format. It is set on
  // the sink itself because a formatter set on `output` would replace those of all the sinks
  // inside it.
  sink->set_formatter(std::move(formatter));
  // The registry's mutex is taken first and the output's lock second. A line callback already runs
  // under the output's lock, so it must not call functions that take this mutex, or the two orders
  // could deadlock.
  std::lock_guard lock(r.mutex);
  SinkId id = r.next_sink++;
  // The map keeps its own reference, since remove_sink() needs the pointer to detach the sink.
  // This copy must come before the move below.
  r.extra_sinks.emplace(id, sink);
  r.output->add_sink(std::move(sink));
  return id;
}

}  // namespace

std::string_view to_string(Level level) {
  switch (level) {
    case Level::trace: return "trace";
    case Level::debug: return "debug";
    case Level::info: return "info";
    case Level::warn: return "warn";
    case Level::error: return "error";
    case Level::off: return "off";
  }
  return "off";
}

std::optional<Level> parse_level(std::string_view text) {
  // Nothing is trimmed here, so " warn" yields nullopt; parse_filter() trims before calling.
  const std::string lowered = ascii::lower(text);
  for (Level level :
       {Level::trace, Level::debug, Level::info, Level::warn, Level::error, Level::off})
    if (lowered == to_string(level)) return level;
  return std::nullopt;
}

Level Filter::level_for(std::string_view module) const {
  Level level = default_level;
  std::size_t best = 0;
  bool found = false;
  for (const auto& [prefix, prefix_level] : modules) {
    // With "zarodownload" at info and "zarodownload::engine" at debug, "zarodownload::engine::io"
    // matches both, and length 20 beats 12, giving debug. "zarodownloader" matches neither,
    // because the rest, "er", does not start with "::".
    bool matches = module == prefix ||
                   (module.starts_with(prefix) && module.substr(prefix.size()).starts_with("::"));
    if (matches && (!found || prefix.size() > best)) {
      level = prefix_level;
      best = prefix.size();
      found = true;
    }
  }
  return level;
}

Filter default_filter() {
  Filter filter{Level::warn, {{"dwfl", Level::error}}};
  // The names sharing a beginning must be listed one by one: "vorq" does not cover "vorq_app", as
  // a prefix matches only up to "::".
  for (const char* own : {"vorq", "vorq_app", "zarodownload", "vorq_engine", "vorq_torrent",
                          "vorq_crash", "vorq_tools", "vorq_ipc"})
    filter.modules.emplace_back(own, Level::info);
  return filter;
}

ParsedFilter parse_filter(std::string_view text) {
  // Starts from a bare Filter, not default_filter(): "vorq=debug" alone leaves "zarodownload" at
  // warn rather than info.
  ParsedFilter out;
  while (!text.empty()) {
    std::size_t comma = text.find(',');
    std::string_view part = ascii::trim(text.substr(0, comma));
    text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
    if (part.empty()) continue;

    // Without '=' a part can only be a level, so a lone module name is reported as invalid. The
    // split is at the first '=', so "a=b=warn" fails on the level "b=warn".
    std::size_t eq = part.find('=');
    if (eq == std::string_view::npos) {
      if (auto level = parse_level(part))
        out.filter.default_level = *level;
      else
        out.invalid.emplace_back(part);
      continue;
    }
    std::string_view module = ascii::trim(part.substr(0, eq));
    auto level = parse_level(ascii::trim(part.substr(eq + 1)));
    if (!level || !is_module_path(module)) {
      out.invalid.emplace_back(part);
      continue;
    }
    auto& modules = out.filter.modules;
    // A repeated module overwrites its entry, so the last part wins. Filter::level_for() would
    // otherwise take the first of two equal prefixes.
    auto same = std::find_if(modules.begin(), modules.end(),
                             [&](const auto& m) { return m.first == module; });
    if (same != modules.end())
      same->second = *level;
    else
      modules.emplace_back(std::string(module), *level);
  }
  return out;
}

void init(std::string_view filter_text) {
  ParsedFilter parsed;
  if (ascii::trim(filter_text).empty())
    parsed.filter = default_filter();
  else
    parsed = parse_filter(filter_text);

  Registry& r = registry();
  {
    // The filter and the existing levels change under one lock, so a module that get() creates
    // meanwhile cannot keep a level from the old filter. The lock must end before the warning
    // below, since get() takes the same non-recursive mutex.
    std::lock_guard lock(r.mutex);
    r.filter = parsed.filter;
    for (auto& [name, module] : r.modules)
      module->level.store(r.filter.level_for(name), std::memory_order_relaxed);
  }
  // The new filter already applies here, so a text that sets "off" for everything silences this
  // warning too.
  if (!parsed.invalid.empty()) {
    std::string list;
    for (const auto& part : parsed.invalid) {
      if (!list.empty()) list += ", ";
      list += '"' + part + '"';
    }
    get(kOwnModule).warn("ignored invalid parts of the log filter: {}", list);
  }
}

void init_from_env() {
  const char* value = std::getenv(std::string(kFilterVariable).c_str());
  init(value ? std::string_view(value) : std::string_view());
}

Level level_for(std::string_view module) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  // Asks the stored filter, so it answers for modules without a logger and creates none.
  return r.filter.level_for(module);
}

Logger get(std::string_view module) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  auto it = r.modules.find(module);
  if (it == r.modules.end()) {
    auto created = std::make_unique<detail::Module>();
    created->name = std::string(module);
    created->level.store(r.filter.level_for(module), std::memory_order_relaxed);
    // Built directly, not registered with spdlog, so spdlog's global level and flush settings do
    // not reach it.
    created->logger = std::make_shared<spdlog::logger>(created->name, r.output);
    created->logger->set_level(spdlog::level::trace);  // the filter above decides
    created->logger->flush_on(spdlog::level::warn);
    // The key is copied from the name; moving the unique_ptr leaves the Module where it is, so the
    // pointer handed out below stays valid.
    it = r.modules.emplace(created->name, std::move(created)).first;
  }
  return Logger(it->second.get());
}

bool Logger::enabled(Level level) const {
  // As a threshold, off lies above error and blocks every message. As a message level it would
  // pass any threshold, hence the separate test.
  return level != Level::off && level >= module_->level.load(std::memory_order_relaxed);
}

std::string_view Logger::module() const { return module_->name; }

void Logger::write(Level level, std::string_view message) const {
  // log() has checked already, but write() can also be called directly.
  if (!enabled(level)) return;
  // Passed as a plain string view, so braces in the message are not read as format fields.
  module_->logger->log(to_spdlog(level), spdlog::string_view_t(message.data(), message.size()));
}

namespace {

// spdlog only reports failures as exception text; open once here to get the errno.
std::error_code prepare_log_file(const std::filesystem::path& file) {
  std::error_code ec;
  if (file.has_parent_path()) {
    std::filesystem::create_directories(file.parent_path(), ec);
    if (ec) return ec;
  }
  // Append mode creates a missing file and leaves the contents of an existing one alone.
  if (std::FILE* f = std::fopen(file.c_str(), "ab")) {
    std::fclose(f);
    return {};
  }
  return std::error_code(errno, std::generic_category());
}

// Each line reaches the file as it is logged (the stream is line-buffered), so a process killed
// or crashing leaves every line it wrote: nothing waits in a buffer for a flush that never comes.
spdlog::file_event_handlers line_by_line() {
  spdlog::file_event_handlers handlers;
  // Runs each time the sink opens a file, including after a rotation. setvbuf must come before any
  // other use of the stream, which this hook ensures.
  handlers.after_open = [](const spdlog::filename_t&, std::FILE* stream) {
    std::setvbuf(stream, nullptr, _IOLBF, 0);
  };
  return handlers;
}

}  // namespace

std::expected<SinkId, std::error_code> add_rotating_file_sink(const std::filesystem::path& file,
                                                              std::size_t max_bytes,
                                                              std::size_t kept_files) {
  if (auto ec = prepare_log_file(file)) return std::unexpected(ec);
  try {
    // The `false` is rotate_on_open: an existing file is continued, not rotated at start.
    return add_sink(std::make_shared<spdlog::sinks::rotating_file_sink_mt>(file.string(), max_bytes, kept_files,
                                                                           false, line_by_line()),
                    make_file_formatter());
  } catch (const spdlog::spdlog_ex&) {
    // Reached when spdlog rejects its arguments or its own opening fails although the trial one
    // worked.
    return std::unexpected(std::make_error_code(std::errc::io_error));
  }
}

std::expected<SinkId, std::error_code> add_file_sink(const std::filesystem::path& file) {
  std::error_code ec;
  if (file.has_parent_path()) {
    std::filesystem::create_directories(file.parent_path(), ec);
    if (ec) return std::unexpected(ec);
  }
  // spdlog only reports failures as exception text; open once here to get the errno.
  if (std::FILE* f = std::fopen(file.c_str(), "ab")) {
    std::fclose(f);
  } else {
    return std::unexpected(std::error_code(errno, std::generic_category()));
  }
  try {
    // Here `false` means do not truncate. The default formatter applies, so these lines carry no
    // thread name, unlike those of the rotating file.
    return add_sink(std::make_shared<spdlog::sinks::basic_file_sink_mt>(file.string(), false, line_by_line()));
  } catch (const spdlog::spdlog_ex&) {
    return std::unexpected(std::make_error_code(std::errc::io_error));
  }
}

SinkId add_line_sink(std::function<void(std::string_view line)> on_line) {
  return add_sink(std::make_shared<LineSink>(std::move(on_line)));
}

void remove_sink(SinkId id) {
  Registry& r = registry();
  std::shared_ptr<spdlog::sinks::sink> sink;
  {
    std::lock_guard lock(r.mutex);
    auto it = r.extra_sinks.find(id);
    if (it == r.extra_sinks.end()) return;
    // The local pointer keeps the sink alive until it is detached and flushed, both done after the
    // registry's mutex is released.
    sink = std::move(it->second);
    r.extra_sinks.erase(it);
  }
  // Waits for a line being delivered, so once this returns, no logger reaches the sink through
  // `output`.
  r.output->remove_sink(sink);
  sink->flush();
}

void set_stderr_enabled(bool enabled) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  // Needed for correctness: adding the same sink twice would print each line twice.
  if (enabled == r.stderr_enabled) return;
  r.stderr_enabled = enabled;
  if (enabled)
    r.output->add_sink(r.stderr_sink);
  else
    r.output->remove_sink(r.stderr_sink);
}

// Needs no registry lock: `output` is set at construction and not replaced, and the sink locks
// itself.
void flush() { registry().output->flush(); }

}  // namespace logging
