#pragma once
// The windowed program's end of the crash channel: it starts the crash monitor (a second copy of
// the program with --crash-monitor), lets it trace this process, and sends it the records. Every
// wait on the monitor is bounded, so a stuck monitor never holds the program up.

#include "crash/records.h"

#include <sys/types.h>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>

namespace crash {

namespace wire {
struct DumpRequest;
}

struct MonitorArgs {
  std::string socket_path;
  std::filesystem::path data_folder;
  std::uint32_t parent = 0;
  bool operator==(const MonitorArgs&) const = default;
};

// "--crash-monitor <socket> --data <folder> --parent <pid>" anywhere in `args`, each switch's
// first occurrence; none when one is missing, last, or the pid is not a decimal 32-bit number.
[[nodiscard]] std::optional<MonitorArgs> parse_monitor_args(std::span<const std::string> args);

// How long the program waits for its monitor at most.
struct MonitorWaits {
  int answer_ms = 10'000;  // a ping after a panic, a freeze or the closing notice
  int dump_ms = 30'000;    // a dump
};

class CrashClient {
 public:
  // Starts `executable` as this process's monitor and connects within 5 s. Logs why and gives
  // null when the monitor cannot be started, ends early or does not answer in time.
  static std::unique_ptr<CrashClient> start(const std::filesystem::path& executable,
                                            const std::filesystem::path& data_folder);
  // Connects to a monitor already listening at `socket_path`; it must be the process `monitor`
  // (checked with SO_PEERCRED). The error text otherwise.
  static std::expected<std::unique_ptr<CrashClient>, std::string> connect(
      const std::string& socket_path, pid_t monitor, MonitorWaits waits = {});
  ~CrashClient();
  CrashClient(const CrashClient&) = delete;
  CrashClient& operator=(const CrashClient&) = delete;

  void send_session(const Session& session);
  // These three return once the monitor holds the record, or after the answer wait.
  void send_panic(const Panic& panic);
  void send_freeze(const Freeze& freeze);
  void send_closing();
  void send_responsive();
  // Sent only when it differs from the last one sent.
  void send_app_state(const AppState& state);
  // Asks the monitor to write a dump of this process and waits for it at most the dump wait.
  // Async-signal-safe.
  bool request_dump(const wire::DumpRequest& request) noexcept;

  [[nodiscard]] pid_t monitor_pid() const { return monitor_pid_; }

 private:
  CrashClient(int socket, pid_t monitor, MonitorWaits waits);
  void send_and_ping(MessageKind kind, const std::string& payload);

  int socket_;
  pid_t monitor_pid_;
  MonitorWaits waits_;
  std::mutex app_state_lock_;
  std::optional<AppState> last_app_state_;
};

}  // namespace crash
