#pragma once
// The threads of the tool calls: a bounded pool. A call runs on a free thread, or on a new one
// while the pool is below its size; beyond that it waits for a thread. A burst of calls does not
// start and end a thread for every call, nor a thread for every call at once. The calls that have
// not ended (waiting or running, their answers included) are bounded too: `start` waits while
// that many are, so the caller reads the next call only when few are in flight, and a client
// that writes thousands of calls at once is held in its pipe instead of in our memory. A caller
// held at the bound sleeps until a few calls have ended (half of the room beyond the threads),
// not until each one does: a burst wakes it once for those few instead of once for every call,
// and the calls it did not read meanwhile still keep every thread busy.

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
  struct Limits {
    std::size_t threads = 16;    // the most threads alive
    std::size_t in_flight = 32;  // the most calls started and not ended
  };
  CallThreads() : CallThreads(Limits{}) {}
  explicit CallThreads(Limits limits);
  CallThreads(const CallThreads&) = delete;
  CallThreads& operator=(const CallThreads&) = delete;
  ~CallThreads();

  // Runs `work` on a free thread, on a new one while the pool is below its size, else once a
  // thread is free. At the bound of calls in flight, waits first until they are down to the mark
  // where reading goes on (resume_at()).
  void start(std::function<void()> work);
  // Waits for every call; the threads end.
  void join_all();
  // The threads alive.
  [[nodiscard]] std::size_t held() const;
  // The starts waiting at the bound of calls in flight.
  [[nodiscard]] std::size_t held_starts() const;
  // How many calls in flight a start held at the bound waits for: below the bound by half the
  // room beyond the threads (one, when there is no such room).
  [[nodiscard]] std::size_t resume_at() const { return resume_at_; }

 private:
  void run();

  const Limits limits_;
  const std::size_t resume_at_;
  mutable std::mutex lock_;
  std::condition_variable changed_;  // a call to take, or the end
  std::condition_variable ended_;    // a call ended: room for another
  std::deque<std::function<void()>> waiting_;  // calls no thread has taken yet
  std::vector<std::thread> threads_;
  std::size_t free_ = 0;     // threads waiting for a call
  std::size_t running_ = 0;  // calls taken and not ended
  std::size_t held_starts_ = 0;  // start calls waiting at the bound
  bool starts_woken_ = false;    // they were woken and have not run yet: no second wake-up
  bool ending_ = false;
};

}  // namespace mcp
