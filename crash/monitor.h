#pragma once
// The crash monitor's server: it listens on the crash channel, keeps what the windowed program
// tells it, writes the dumps it asks for into the data folder's "crashes" folder, and tells the
// monitor's main loop what happened through events.

#include "crash/records.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <expected>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <variant>

namespace crash {

enum class ReportKind : std::uint8_t { crash = 0, panic = 1, freeze = 2, exit = 3 };
[[nodiscard]] std::string_view kind_name(ReportKind kind);

struct MonitorState {
  std::optional<Freeze> freeze;
  std::optional<Session> session;
  std::optional<Panic> panic;
  std::optional<AppState> app_state;
  bool recovered = false;
  bool closing = false;
  bool freeze_pending = false;
};

// What a dump stands for: a panic, then a freeze (pending or not answered since), else a crash.
[[nodiscard]] ReportKind dump_kind(const MonitorState& state);

struct DumpWritten {
  std::filesystem::path dump;
  MonitorState state;
  ReportKind kind;
};
struct DumpFailed {
  std::string error;
  MonitorState state;
  ReportKind kind;
};
struct Responsive {};
struct ParentGone {
  MonitorState state;
  bool closing = false;
};
struct ServerFailed {
  std::string error;
};
using MonitorEvent = std::variant<DumpWritten, DumpFailed, Responsive, ParentGone, ServerFailed>;

// Many senders, one receiver; receive() gives none once every sender is gone.
class EventChannel {
 public:
  void add_sender();
  void drop_sender();
  void post(MonitorEvent event);
  [[nodiscard]] std::optional<MonitorEvent> receive();

 private:
  std::mutex lock_;
  std::condition_variable ready_;
  std::deque<MonitorEvent> events_;
  int senders_ = 0;
};

namespace monitor {

// Serves the crash channel at `socket_path` for the program `parent` until its last connection
// ends (posting ParentGone). Only connections of `parent` itself (checked by SO_PEERCRED) are
// taken. Gives the error text when the socket cannot be bound or the loop fails.
[[nodiscard]] std::expected<void, std::string> serve(const std::string& socket_path,
                                                     const std::filesystem::path& data_folder,
                                                     std::uint32_t parent, EventChannel& events);

}  // namespace monitor
}  // namespace crash
