#pragma once
// What the real-server runners of the tests share: free loopback ports, temporary folders, and
// server programs started as children that die with the test.

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "testing/temp_folder.h"  // the temporary folders the runners keep their files in

namespace fixture {

// A port the kernel just handed out on 127.0.0.1; a server may still lose it to someone else.
[[nodiscard]] std::uint16_t free_loopback_port();
// A port held for a program the test starts later and tells to listen on it: bound on every
// address, not listening, with SO_REUSEADDR. No other process is handed it meanwhile (neither to
// bind nor for an outgoing connection), while the program, binding it the same way, still can.
class HeldPort {
 public:
  HeldPort();
  ~HeldPort();
  HeldPort(const HeldPort&) = delete;
  HeldPort& operator=(const HeldPort&) = delete;
  [[nodiscard]] std::uint16_t port() const { return port_; }

 private:
  int fd_ = -1;
  std::uint16_t port_ = 0;
};
[[nodiscard]] bool loopback_accepts(std::uint16_t port);
// A connection to 127.0.0.1:`port`, its descriptor (the caller closes it); -1 when none was made.
[[nodiscard]] int connect_loopback(std::uint16_t port);

// The whole file; empty when it can't be read.
[[nodiscard]] std::string read_text_file(const std::filesystem::path& path);
// Throws std::runtime_error when the file can't be written.
void write_text_file(const std::filesystem::path& path, const std::string& text);
// A path as a double-quoted string of a server's configuration file (nginx, lighttpd): quotes and
// backslashes escaped.
[[nodiscard]] std::string config_quoted(const std::filesystem::path& path);
// `local` when it is executable, else `name` found on PATH.
[[nodiscard]] std::optional<std::filesystem::path> find_program(const std::filesystem::path& local,
                                                                const std::string& name);

// Starts args[0] with `input` on its stdin and stdout + stderr into `output`. The child gets SIGKILL
// when the thread that started it exits. With `own_group` it leads a process group of its own, for
// servers that start helpers. Throws std::system_error when it can't start.
[[nodiscard]] pid_t spawn_child(std::vector<std::string> args, const std::filesystem::path& output,
                                const std::string& input, bool own_group = false);
// SIGTERM, then SIGKILL after `wait`; reaps it and sets `pid` to -1. Nothing for pid <= 0. With
// `group` the signals go to its whole process group, and what is left of the group is killed.
void stop_child(pid_t& pid, std::chrono::milliseconds wait, bool group = false);
// Runs to the end; the exit status, or -1 when it died of a signal.
int run_child(std::vector<std::string> args, const std::filesystem::path& output, const std::string& input);
// The same with its output (stdout and stderr together) kept in a temporary file and given back.
struct ChildOutput {
  int status;  // as run_child gives it
  std::string output;
};
[[nodiscard]] ChildOutput run_child_for_output(std::vector<std::string> args, const std::string& input = "");

enum class ChildStart { kReady, kAddressInUse };
// Waits up to 10 s for the child to accept connections on `port`. kAddressInUse when it died
// saying its port was taken; throws std::runtime_error with its output for any other end.
ChildStart wait_until_listening(pid_t& pid, std::uint16_t port, const std::filesystem::path& output,
                                const std::string& name);

}  // namespace fixture
