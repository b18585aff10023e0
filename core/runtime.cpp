#include "core/runtime.h"

#include <asio/execution/context.hpp>
#include <asio/query.hpp>
#include <asio/redirect_error.hpp>
#include <asio/steady_timer.hpp>
#include <asio/strand.hpp>
#include <asio/this_coro.hpp>

#include "core/sync.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <string>

namespace rt {
namespace {

// The cores this process may run on (a container's or `taskset`'s set), not all the machine has:
// more workers than cores only take turns on them.
unsigned usable_cores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) == 0) return static_cast<unsigned>(CPU_COUNT(&set));
  return std::thread::hardware_concurrency();
}

unsigned worker_count(unsigned asked) {
  if (asked != 0) return asked;
  return std::max(2u, usable_cores());
}

}  // namespace

Runtime::Runtime() : Runtime(Options{}) {}

namespace detail {

BlockingContext::BlockingContext(unsigned threads, bool on_demand)
    : asio::io_context(static_cast<int>(threads)), max_(threads), on_demand_(on_demand) {
  asio::make_service<Calls>(*this, this);
  work_.emplace(get_executor());
}

BlockingContext* BlockingContext::of(const asio::any_io_executor& executor) {
  asio::execution_context& context = asio::query(executor, asio::execution::context);
  if (!asio::has_service<Calls>(context)) return nullptr;
  return asio::use_service<Calls>(context).pool;
}

void BlockingContext::start() {
  if (on_demand_) return;
  // The first thread starts the others and waits for them at its end, so the caller pays for one
  // thread's start and the others come up while the first tasks run.
  std::lock_guard lock(mu_);
  started_ = max_;
  threads_.emplace_back([this] {
    std::vector<std::thread> others;
    others.reserve(max_ - 1);
    for (unsigned i = 1; i < max_; ++i) others.emplace_back([this] { run(); });
    run();
    for (auto& t : others) t.join();
  });
}

void BlockingContext::start_thread() {
  std::lock_guard lock(mu_);
  if (finished_ || started_ >= max_) return;
  ++started_;
  threads_.emplace_back([this] { run(); });
}

void BlockingContext::call_begins() {
  const unsigned busy = busy_.fetch_add(1) + 1;
  if (on_demand_ && busy > started_.load()) start_thread();
}

void BlockingContext::call_ends() { busy_.fetch_sub(1); }

void BlockingContext::finish() {
  std::vector<std::thread> threads;
  {
    std::lock_guard lock(mu_);
    finished_ = true;
    work_.reset();
    threads.swap(threads_);
  }
  for (auto& t : threads) t.join();
}

}  // namespace detail

Runtime::Runtime(Options options)
    : io_(options.caller_is_worker ? 1 : static_cast<int>(worker_count(options.workers))),
      blocking_(options.blocking_threads ? options.blocking_threads : 16, options.blocking_on_demand),
      files_(options.file_threads ? options.file_threads : 4, options.blocking_on_demand),
      caller_is_worker_(options.caller_is_worker),
      files_on_blocking_pool_(options.files_on_blocking_pool),
      part_files_on_worker_(options.part_files_on_worker) {
  work_.emplace(io_.get_executor());
  // On demand, every call comes through run_blocking_on or post_blocking, which start the first
  // thread: a command that hands nothing over (a download into a tmpfs, whose part file is made
  // on the worker) starts none, and a file call starts no file thread before it.
  blocking_.start();
  files_.start();
  const unsigned n = caller_is_worker_ ? 0 : worker_count(options.workers);
  workers_.reserve(n);
  for (unsigned i = 0; i < n; ++i) {
    workers_.emplace_back([this, i] {
      const std::string name = std::string(kWorkerNamePrefix) + std::to_string(i);
      pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
      io_.run();
    });
  }
}

Runtime::~Runtime() { shutdown(); }

void Runtime::shutdown() {
  if (stopped_) return;
  stopped_ = true;
  work_.reset();
  io_.stop();
  for (auto& t : workers_) t.join();
  // Handlers posted already (an abandoned answer's abort, a client's shutdown) still run, on this
  // thread, so what they would release is not left holding itself at exit; bounded, in case a
  // task keeps posting.
  io_.restart();
  for (int i = 0; i < 10'000 && io_.poll_one() > 0; ++i) {
  }
  // Blocking calls may still write into suspended task frames: let them end before the frames go.
  blocking_.finish();
  files_.finish();
}

void Runtime::work_until(const std::function<bool()>& finished) {
  while (!finished() && !io_.stopped()) io_.run_one_for(std::chrono::milliseconds(50));
}

void Runtime::post_blocking(std::function<void()> job) {
  blocking_.call_begins();
  asio::post(blocking_.get_executor(), [this, job = std::move(job)] {
    struct Ends {
      detail::BlockingContext& pool;
      ~Ends() { pool.call_ends(); }
    } ends{blocking_};
    job();
  });
}

asio::any_io_executor Runtime::make_strand() { return asio::make_strand(io_); }

asio::any_io_executor Runtime::blocking_executor() { return blocking_.get_executor(); }

asio::any_io_executor Runtime::make_blocking_lane() { return asio::make_strand(blocking_.get_executor()); }

asio::any_io_executor Runtime::file_executor() {
  return files_on_blocking_pool_ ? blocking_.get_executor() : files_.get_executor();
}

asio::any_io_executor Runtime::part_file_executor() {
  return part_files_on_worker_ ? asio::any_io_executor(io_.get_executor()) : file_executor();
}

asio::awaitable<void> sleep_for(std::chrono::steady_clock::duration d) {
  asio::steady_timer timer(co_await asio::this_coro::executor, d);
  co_await timer.async_wait(asio::use_awaitable);
}

asio::awaitable<bool> sleep_for(std::chrono::steady_clock::duration d, CancelToken token) {
  // One timer that the token's cancellation moves to the past: no second coroutine waits for the
  // token, and a sleep cut short throws nothing.
  if (token.is_cancelled()) co_return false;
  auto waiter = std::make_shared<detail::Waiter>(co_await asio::this_coro::executor);
  auto registration = token.on_cancel([waiter] { waiter->wake(); });
  const bool woken = co_await waiter->wait_until(deadline_after(d));
  co_return !woken && !token.is_cancelled();
}

}  // namespace rt
