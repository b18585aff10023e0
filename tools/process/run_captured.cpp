#include "tools/process/tool_process.h"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <thread>

namespace proc {
namespace {

constexpr auto kExitPoll = std::chrono::milliseconds(50);

}  // namespace

std::expected<std::string, ToolError> run_captured(const Command& command, const std::string& tool,
                                                   std::chrono::milliseconds limit) {
  auto started = ToolProcess::spawn(command, tool);
  if (!started) return std::unexpected(started.error());
  auto& process = **started;

  // Standard output is read on its own thread, so neither pipe can fill and stall the tool.
  std::string output;
  const int fd = process.take_stdout();
  std::thread reader([fd, &output] {
    std::array<char, 8192> buffer{};
    for (;;) {
      const ssize_t n = ::read(fd, buffer.data(), buffer.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      output.append(buffer.data(), static_cast<std::size_t>(n));
    }
    ::close(fd);
  });

  const auto deadline = std::chrono::steady_clock::now() + limit;
  std::expected<std::string, ToolError> result;
  for (;;) {
    const auto code = process.exit_code();
    if (!code) {
      process.kill_group();
      result = std::unexpected(ToolError::start(tool, code.error()));
      break;
    }
    if (*code) {
      // Whatever the tool started and left behind holds the pipe open; it goes with the group.
      process.kill_group();
      reader.join();
      if (**code == 0) {
        result = std::move(output);
      } else {
        result = std::unexpected(process.failure());
      }
      break;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      process.kill_group();
      result = std::unexpected(ToolError::timed_out(tool));
      break;
    }
    std::this_thread::sleep_for(kExitPoll);
  }
  if (reader.joinable()) reader.join();
  return result;
}

}  // namespace proc
