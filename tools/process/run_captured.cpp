#include "tools/process/tool_process.h"

namespace proc {

std::expected<std::string, ToolError> run_captured(const Command& command, const std::string& tool,
                                                   std::chrono::milliseconds limit, std::size_t max_bytes) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  auto started = ToolProcess::spawn(command, tool);
  if (!started) return std::unexpected(started.error());
  auto& process = **started;

  std::string output;
  auto stream = process.take_output();
  const auto read = read_output(
      stream,
      [&](std::string_view piece) {
        if (piece.size() > max_bytes - output.size()) return false;
        output.append(piece);
        return true;
      },
      deadline);
  if (read == ReadEnd::Deadline) {
    process.kill_group();
    return std::unexpected(ToolError::timed_out(tool));
  }
  if (read == ReadEnd::Refused) {
    process.kill_group();
    return std::unexpected(ToolError::too_long(tool));
  }
  // The tool has ended by now (where pidfds are missing it may still be closing down); whatever it
  // started and left behind goes with the group.
  const auto code = process.wait();
  process.kill_group();
  if (!code) return std::unexpected(ToolError::start(tool, code.error()));
  if (*code != 0) return std::unexpected(process.failure());
  return output;
}

bool LineSplitter::feed(std::string_view piece, const Take& take) {
  for (std::size_t nl; (nl = piece.find('\n')) != std::string_view::npos; piece.remove_prefix(nl + 1)) {
    const bool fits = !skipping_ && line_.size() + nl <= max_bytes_;
    if (fits) line_.append(piece.substr(0, nl));
    const bool more = !fits || take(line_);
    line_.clear();
    skipping_ = false;
    if (!more) return false;
  }
  if (!skipping_ && line_.size() + piece.size() <= max_bytes_) {
    line_.append(piece);
  } else {
    line_.clear();
    skipping_ = true;
  }
  return true;
}

void LineSplitter::finish(const Take& take) {
  if (!skipping_ && !line_.empty()) (void)take(line_);
  line_.clear();
  skipping_ = false;
}

}  // namespace proc
