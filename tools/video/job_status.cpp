/*
 * Guards a job's status, its process slot and its end flag, each with its own mutex. To stop a
 * job, call mark_stopped before kill_slot_process: a run checks the state while holding the slot,
 * so in the other order one could still start after the kill.
 */
#include "tools/video/job_status.h"

#include "core/debug_quoted.h"

namespace video {

bool is_running(const JobState& state) { return std::holds_alternative<Running>(state); }
bool is_stopped(const JobState& state) { return std::holds_alternative<Stopped>(state); }

std::string debug_text(const JobState& state) {
  if (const auto* done = std::get_if<Done>(&state)) return "Done(" + debug_text::quoted(done->path.string()) + ")";
  if (const auto* failed = std::get_if<Failed>(&state)) return "Failed(" + debug_text::quoted(failed->message) + ")";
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
    // Emptying the slot tells the polling run that its process is gone. The kill and the reaping
    // happen outside the lock, so they don't hold that run up.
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
  // The predicate covers a finish that came before the wait, and spurious wakeups.
  std::unique_lock lock(mu_);
  return cv_.wait_for(lock, limit, [this] { return finished_; });
}

bool JobEnd::finished() const {
  std::lock_guard lock(mu_);
  return finished_;
}

}  // namespace video
