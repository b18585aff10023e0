#pragma once
// The asynchronous runtime: worker threads running coroutine tasks (each task on a strand of its
// own, so a task never runs on two threads at once) and a pool of threads for blocking work (file
// I/O, hashing, system name lookups). spawn() starts a task and returns its JoinHandle;
// run_blocking() moves a call onto the blocking pool and resumes the task with its result.
//
// g++ 12 destroys an aggregate temporary twice when it is made inside a co_await expression:
// `co_await f([x] {...})` or `co_await send({.url = u})` frees x or u twice. Name such a value
// first and pass it with std::move. The sanitizer build catches the slips that tests reach.

#include "core/cancel_token.h"
#include "core/join_handle.h"

#include <asio/awaitable.hpp>
#include <asio/bind_cancellation_slot.hpp>
#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/io_context.hpp>

#include <atomic>
#include <chrono>
#include <concepts>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>
#include <type_traits>
#include <vector>

namespace rt {

// The start of every worker thread's name ("rt-worker-0", ...), for code that asks which thread it
// runs on (the panic hook).
inline constexpr std::string_view kWorkerNamePrefix = "rt-worker-";

namespace detail {

// The blocking pool's context. With threads on demand it starts one thread and another each time a
// call is handed over while every started one is busy, up to the pool's size: a program that hands
// over one call at a time (a small command-line download) runs and wakes one thread instead of
// all of them.
class BlockingContext : public asio::io_context {
 public:
  // Found through the context of an executor on the pool (a lane's too): the service names the
  // pool it belongs to.
  struct Calls : asio::execution_context::service {
    static inline asio::execution_context::id id;
    Calls(asio::execution_context& owner, BlockingContext* of) : service(owner), pool(of) {}
    explicit Calls(asio::execution_context& owner) : service(owner) {}  // never made: see of()
    void shutdown() override {}
    BlockingContext* pool = nullptr;
  };
  // The pool behind `executor`; nothing for an executor elsewhere.
  static BlockingContext* of(const asio::any_io_executor& executor);

  explicit BlockingContext(unsigned threads, bool on_demand);
  // Around every call handed over through run_blocking_on or post_blocking (any thread).
  void call_begins();
  void call_ends();
  // Starts all the threads when they are not started on demand; on demand the first call handed
  // over starts the first (every call comes through run_blocking_on or post_blocking).
  void start();
  // Lets the threads end once no call is left, and waits for them.
  void finish();

 private:
  void start_thread();

  const unsigned max_;
  const bool on_demand_;
  std::atomic<unsigned> busy_{0};
  std::mutex mu_;
  std::vector<std::thread> threads_;
  std::atomic<unsigned> started_{0};
  bool finished_ = false;
  std::optional<asio::executor_work_guard<asio::io_context::executor_type>> work_;
};

}  // namespace detail

class Runtime {
 public:
  struct Options {
    unsigned workers = 0;           // 0: one per core, at least 2
    unsigned blocking_threads = 0;  // 0: 16
    // The blocking threads start one by one as calls find the started ones busy (see
    // detail::BlockingContext), rather than all at once; the first with the first call, so every
    // call must come through run_blocking_on or post_blocking (a handler posted straight onto
    // blocking_executor() would find no thread to run it).
    bool blocking_on_demand = false;
    // No worker thread of its own: the one thread that calls rt::block_on runs the tasks while it
    // waits there (`workers` is then 1). For a program whose main thread has nothing else to do
    // meanwhile; every thread a process has must also be woken and reaped at its exit.
    bool caller_is_worker = false;
    unsigned file_threads = 0;      // 0: 4; started on demand like the blocking pool's
    // The file calls go to the blocking pool instead of threads of their own: for a program of
    // one download, whose few file calls would otherwise start and wake a thread of their own while
    // a blocking thread sits idle.
    bool files_on_blocking_pool = false;
    // A download's part file is made and finished on the worker that runs the download, between its
    // other work, instead of on a file thread: for a program of one download (caller_is_worker),
    // which has nothing else to do at those two moments and whose writes run there already, each
    // hand-over only woke a thread and then the worker again. State saves still go to the file
    // threads: they come while the connections run.
    bool part_files_on_worker = false;
  };
  Runtime();
  explicit Runtime(Options options);
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  // A new strand on the worker threads: the executor of one task.
  [[nodiscard]] asio::any_io_executor make_strand();
  [[nodiscard]] asio::any_io_executor blocking_executor();
  // A serial lane on the blocking pool: its calls run one at a time, in order, on one pool thread
  // at a time. Writes to one file go through one lane, so they neither contend for the file's lock
  // on several threads nor wake a fresh thread for every call while the lane is busy.
  [[nodiscard]] asio::any_io_executor make_blocking_lane();
  // The few threads of a download's own file calls (its part file's creation, state saves and
  // finishing): a burst of small downloads then keeps a handful of threads busy instead of waking
  // an idle one of the blocking pool for every call, and their calls into one folder do not all
  // queue on its lock at once. Long work (hashing, name look-ups, torrents) stays on the pool.
  [[nodiscard]] asio::any_io_executor file_executor();
  // Where a download's part file is made and finished: the file threads, or with
  // part_files_on_worker the workers themselves.
  [[nodiscard]] asio::any_io_executor part_file_executor();
  asio::io_context& io_context() { return io_; }
  // Hands `job` to the blocking pool without waiting for it, counted like run_blocking's calls.
  void post_blocking(std::function<void()> job);
  [[nodiscard]] bool caller_is_worker() const { return caller_is_worker_; }
  [[nodiscard]] bool part_files_on_worker() const { return part_files_on_worker_; }
  // With caller_is_worker: runs the tasks on the calling thread until `finished` says so (checked
  // after every handler and at least every 50 ms) or the runtime stops. rt::block_on calls it.
  void work_until(const std::function<bool()>& finished);

  // Stops the workers, then waits for running blocking calls. Tasks still suspended are destroyed
  // without resuming. Called by the destructor; idempotent.
  void shutdown();

 private:
  asio::io_context io_;
  std::optional<asio::executor_work_guard<asio::io_context::executor_type>> work_;
  std::vector<std::thread> workers_;
  detail::BlockingContext blocking_;
  detail::BlockingContext files_;
  bool caller_is_worker_ = false;
  bool files_on_blocking_pool_ = false;
  bool part_files_on_worker_ = false;
  bool stopped_ = false;
};

namespace detail {

template <class T>
void finish_from_exception(JoinState<T>& state, std::exception_ptr ex) {
  try {
    std::rethrow_exception(ex);
  } catch (const std::exception& e) {
    state.finish(std::unexpected(state.error_from(e.what())));
  } catch (...) {
    state.finish(std::unexpected(state.error_from("unknown exception")));
  }
}

// A parameter of the task's frame, so it goes with the frame even when the task never started.
template <class T>
class ReleaseExecutor {
 public:
  explicit ReleaseExecutor(std::shared_ptr<JoinState<T>> state) : state_(std::move(state)) {}
  ReleaseExecutor(ReleaseExecutor&& other) noexcept = default;
  ReleaseExecutor& operator=(ReleaseExecutor&&) = delete;
  ~ReleaseExecutor() {
    if (!state_) return;
    std::lock_guard lock(state_->mu);
    state_->executor = {};
  }

 private:
  std::shared_ptr<JoinState<T>> state_;
};

template <class T, class F>
asio::awaitable<void> run_task(std::shared_ptr<JoinState<T>> state, F make_task, ReleaseExecutor<T>) {
  std::exception_ptr failure;
  try {
    if constexpr (std::is_void_v<T>) {
      co_await make_task();
      state->finish(std::expected<void, JoinError>{});
    } else {
      state->finish(co_await make_task());
    }
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) finish_from_exception(*state, failure);
}

template <class T, class F>
JoinHandle<T> start_task(asio::any_io_executor strand, F make_task) {
  auto state = std::make_shared<JoinState<T>>(std::move(strand));
  asio::co_spawn(state->executor, run_task<T, F>(state, std::move(make_task), ReleaseExecutor<T>(state)),
                 asio::bind_cancellation_slot(state->signal.slot(), asio::detached));
  return JoinHandle<T>(state);
}

}  // namespace detail

// Starts a task from a callable that returns an awaitable; the callable is kept alive for as long
// as the task runs, so a lambda's captures are safe to use inside it.
template <class F>
  requires std::invocable<F&>
auto spawn(Runtime& rt, F make_task) {
  using Awaitable = std::invoke_result_t<F&>;
  using T = typename Awaitable::value_type;
  return detail::start_task<T>(rt.make_strand(), std::move(make_task));
}

// The same on a strand the caller made (Runtime::make_strand): tasks started on one strand never
// run at the same time, so the state they alone touch needs no lock.
template <class F>
  requires std::invocable<F&>
auto spawn_on(asio::any_io_executor strand, F make_task) {
  using Awaitable = std::invoke_result_t<F&>;
  using T = typename Awaitable::value_type;
  return detail::start_task<T>(std::move(strand), std::move(make_task));
}

template <class T>
JoinHandle<T> spawn(Runtime& rt, asio::awaitable<T> task) {
  return detail::start_task<T>(
      rt.make_strand(), [task = std::make_shared<asio::awaitable<T>>(std::move(task))]() { return std::move(*task); });
}

// Runs a task to its end from a thread outside the runtime (main, tests); with caller_is_worker,
// that thread runs the runtime's tasks meanwhile.
template <class T>
std::expected<T, JoinError> block_on(Runtime& rt, asio::awaitable<T> task) {
  auto handle = spawn(rt, std::move(task));
  if (rt.caller_is_worker()) rt.work_until([&handle] { return handle.is_finished(); });
  return handle.join_blocking();
}

// Runs fn on the blocking pool and resumes the awaiting task with its result (an exception thrown by
// fn is rethrown in the task). The call is not interrupted by cancellation: it always runs to its end.
template <class F, class R = std::invoke_result_t<F&>>
asio::awaitable<R> run_blocking(Runtime& rt, F fn);
// The same on a lane of the blocking pool (Runtime::make_blocking_lane).
template <class F, class R = std::invoke_result_t<F&>>
asio::awaitable<R> run_blocking_on(asio::any_io_executor lane, F fn);

// Sleeps on the task's executor; cancellation of the task ends the sleep with an exception.
asio::awaitable<void> sleep_for(std::chrono::steady_clock::duration d);
// False when the token fired before the time was up.
asio::awaitable<bool> sleep_for(std::chrono::steady_clock::duration d, CancelToken token);

}  // namespace rt

#include "core/runtime_impl.h"
