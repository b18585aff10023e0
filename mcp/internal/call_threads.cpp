#include "mcp/internal/call_threads.h"

#include <algorithm>

namespace mcp {

CallThreads::~CallThreads() { join_all(); }

void CallThreads::start(std::function<void()> work) {
  join_ended();
  auto ended = std::make_shared<std::atomic<bool>>(false);
  std::thread thread([work = std::move(work), ended] {
    work();
    ended->store(true, std::memory_order_release);
  });
  calls_.push_back(Call{std::move(thread), std::move(ended)});
}

void CallThreads::join_all() {
  for (auto& call : calls_) call.thread.join();
  calls_.clear();
}

void CallThreads::join_ended() {
  std::erase_if(calls_, [](Call& call) {
    if (!call.ended->load(std::memory_order_acquire)) return false;
    call.thread.join();
    return true;
  });
}

}  // namespace mcp
