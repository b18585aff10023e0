#pragma once
// The threads of the tool calls in flight. Each call runs on a thread of its own; a finished
// call's thread is joined when the next call starts, so a long session holds only the threads of
// the calls still running (and at most a few that have just ended).

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace mcp {

class CallThreads {
 public:
  CallThreads() = default;
  CallThreads(const CallThreads&) = delete;
  CallThreads& operator=(const CallThreads&) = delete;
  ~CallThreads();

  // Joins the threads of the calls that have ended, then runs `work` on a new thread.
  void start(std::function<void()> work);
  // Waits for every call.
  void join_all();
  // The threads not yet joined.
  [[nodiscard]] std::size_t held() const { return calls_.size(); }

 private:
  struct Call {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> ended;
  };
  void join_ended();

  std::vector<Call> calls_;
};

}  // namespace mcp
