#pragma once
// Work a test's script thread hands to the window's UI thread: the script calls `call` and waits;
// the window's frame runs what is waiting with `run_pending`. Each call goes through one plain
// function and a pointer, not a task object per lambda: window tests make hundreds of such calls,
// and a std::packaged_task for each lambda was most of their build time.
#include <exception>
#include <future>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "ui/window/window_shell.h"

namespace fixture {

class UiTasks {
 public:
  // From the script's thread: runs `fn` on the UI thread at its next frame and gives its result
  // (or throws what `fn` threw).
  template <class F>
  auto call(F&& fn) -> std::invoke_result_t<F&> {
    using R = std::invoke_result_t<F&>;
    if constexpr (std::is_void_v<R>) {
      run(&invoke<std::remove_reference_t<F>>, &fn);
    } else if constexpr (std::is_reference_v<R>) {
      std::remove_reference_t<R>* result = nullptr;
      auto keep = [&] { result = &fn(); };
      run(&invoke<decltype(keep)>, &keep);
      return *result;
    } else {
      std::optional<R> result;
      auto keep = [&] { result.emplace(fn()); };
      run(&invoke<decltype(keep)>, &keep);
      return std::move(*result);
    }
  }

  // On the UI thread, once a frame: runs what the script is waiting for.
  void run_pending() {
    std::vector<Task> tasks;
    {
      std::lock_guard lock(mutex_);
      tasks.swap(tasks_);
    }
    for (Task& t : tasks) {
      try {
        t.thunk(t.fn);
        t.done->set_value();
      } catch (...) {
        t.done->set_exception(std::current_exception());
      }
    }
  }

 private:
  struct Task {
    void (*thunk)(void*);
    void* fn;
    std::promise<void>* done;
  };

  template <class F>
  static void invoke(void* fn) {
    (*static_cast<F*>(fn))();
  }

  void run(void (*thunk)(void*), void* fn) {
    std::promise<void> done;
    std::future<void> finished = done.get_future();
    {
      std::lock_guard lock(mutex_);
      tasks_.push_back({thunk, fn, &done});
    }
    window::wake_ui();
    finished.get();
  }

  std::mutex mutex_;
  std::vector<Task> tasks_;
};

}  // namespace fixture
