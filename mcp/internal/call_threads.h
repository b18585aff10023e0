#pragma once
// The threads of the tool calls. Each call runs on a thread of its own: a thread whose call has
// ended waits for the next one, and a new thread starts only when no free thread is waiting, so a
// burst of calls does not start and end a thread for every call. A long session holds about as
// many threads as the most calls that ran at once (a few more: a call that comes while the
// thread of the one before is still on its way back starts another).

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace mcp {

class CallThreads {
 public:
  CallThreads() = default;
  CallThreads(const CallThreads&) = delete;
  CallThreads& operator=(const CallThreads&) = delete;
  ~CallThreads();

  // Runs `work` on a free thread, or on a new one when every thread is busy.
  void start(std::function<void()> work);
  // Waits for every call; the threads end.
  void join_all();
  // The threads alive.
  [[nodiscard]] std::size_t held() const;

 private:
  void run();

  mutable std::mutex lock_;
  std::condition_variable changed_;
  std::deque<std::function<void()>> waiting_;  // calls no thread has taken yet
  std::vector<std::thread> threads_;
  std::size_t free_ = 0;  // threads waiting for a call
  bool ending_ = false;
};

}  // namespace mcp
