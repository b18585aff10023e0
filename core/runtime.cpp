#include "core/runtime.h"

#include <asio/redirect_error.hpp>
#include <asio/steady_timer.hpp>
#include <asio/strand.hpp>
#include <asio/this_coro.hpp>

#include <pthread.h>

#include <algorithm>
#include <string>

namespace rt {
namespace {

unsigned worker_count(unsigned asked) {
  if (asked != 0) return asked;
  return std::max(2u, std::thread::hardware_concurrency());
}

}  // namespace

Runtime::Runtime() : Runtime(Options{}) {}

Runtime::Runtime(Options options)
    : io_(static_cast<int>(worker_count(options.workers))),
      blocking_(static_cast<int>(options.blocking_threads ? options.blocking_threads : 16)),
      files_(static_cast<int>(options.file_threads ? options.file_threads : 4)) {
  work_.emplace(io_.get_executor());
  blocking_work_.emplace(blocking_.get_executor());
  const unsigned blocking_threads = options.blocking_threads ? options.blocking_threads : 16;
  blocking_first_ = std::thread([this, blocking_threads] {
    std::vector<std::thread> others;
    others.reserve(blocking_threads - 1);
    for (unsigned i = 1; i < blocking_threads; ++i) others.emplace_back([this] { blocking_.run(); });
    blocking_.run();
    for (auto& t : others) t.join();
  });
  files_work_.emplace(files_.get_executor());
  const unsigned file_threads = options.file_threads ? options.file_threads : 4;
  // Started like the blocking pool: the first starts the others and waits for them at its end.
  file_threads_.emplace_back([this, file_threads] {
    auto run = [this] {
      pthread_setname_np(pthread_self(), "rt-files");
      files_.run();
    };
    std::vector<std::thread> others;
    others.reserve(file_threads - 1);
    for (unsigned i = 1; i < file_threads; ++i) others.emplace_back(run);
    run();
    for (auto& t : others) t.join();
  });
  const unsigned n = worker_count(options.workers);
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
  blocking_work_.reset();
  blocking_first_.join();
  files_work_.reset();
  for (auto& t : file_threads_) t.join();
}

asio::any_io_executor Runtime::make_strand() { return asio::make_strand(io_); }

asio::any_io_executor Runtime::blocking_executor() { return blocking_.get_executor(); }

asio::any_io_executor Runtime::make_blocking_lane() { return asio::make_strand(blocking_.get_executor()); }

asio::any_io_executor Runtime::file_executor() { return files_.get_executor(); }

asio::awaitable<void> sleep_for(std::chrono::steady_clock::duration d) {
  asio::steady_timer timer(co_await asio::this_coro::executor, d);
  co_await timer.async_wait(asio::use_awaitable);
}

asio::awaitable<bool> sleep_for(std::chrono::steady_clock::duration d, CancelToken token) {
  auto r = co_await until_cancelled(std::move(token), sleep_for(d));
  co_return r.has_value();
}

}  // namespace rt
