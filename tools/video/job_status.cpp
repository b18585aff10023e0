#include "tools/video/job_status.h"

#include <fmt/format.h>

namespace video {
namespace {

std::string quote_text(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
          out += fmt::format("\\u{{{:x}}}", static_cast<unsigned>(static_cast<unsigned char>(c)));
        } else {
          out += c;
        }
    }
  }
  return out + "\"";
}

}  // namespace

bool is_running(const JobState& state) { return std::holds_alternative<Running>(state); }
bool is_stopped(const JobState& state) { return std::holds_alternative<Stopped>(state); }

std::string debug_text(const JobState& state) {
  if (const auto* done = std::get_if<Done>(&state)) return "Done(" + quote_text(done->path.string()) + ")";
  if (const auto* failed = std::get_if<Failed>(&state)) return "Failed(" + quote_text(failed->message) + ")";
  return is_running(state) ? "Running" : "Stopped";
}

void push_log(SharedStatus& status, std::string text) {
  std::lock_guard lock(status.mu);
  status.status.log.push_back({std::chrono::system_clock::now(), std::move(text)});
}

JobStatus copy_status(const SharedStatus& status) {
  std::lock_guard lock(status.mu);
  return status.status;
}

void kill_slot_process(ProcessSlot& slot) {
  std::unique_ptr<proc::ToolProcess> process;
  {
    std::lock_guard lock(slot.mu);
    process = std::move(slot.process);
  }
  if (process) process->kill_group();
  // Dropping the record reaps it.
}

bool mark_stopped(SharedStatus& status) {
  std::lock_guard lock(status.mu);
  if (!is_running(status.status.state)) return false;
  status.status.state = Stopped{};
  status.status.speed = 0;
  return true;
}

void JobEnd::finish() {
  {
    std::lock_guard lock(mu_);
    finished_ = true;
  }
  cv_.notify_all();
}

bool JobEnd::wait_for(std::chrono::milliseconds limit) {
  std::unique_lock lock(mu_);
  return cv_.wait_for(lock, limit, [this] { return finished_; });
}

bool JobEnd::finished() const {
  std::lock_guard lock(mu_);
  return finished_;
}

}  // namespace video
