#include "core/runtime.h"

#include <gtest/gtest.h>

#include <asio/post.hpp>

#include <atomic>
#include <sched.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <future>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using namespace std::chrono_literals;

enum class Failure { Refused };

TEST(Runtime, JoinGivesTheTaskResult) {
  rt::Runtime runtime;
  auto handle = rt::spawn(runtime, []() -> asio::awaitable<int> { co_return 42; });
  auto r = handle.join_blocking();
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(*r, 42);
}

TEST(Runtime, JoinOfAFailedTaskGivesItsError) {
  rt::Runtime runtime;
  auto failed = rt::spawn(runtime, []() -> asio::awaitable<std::expected<int, Failure>> {
    co_return std::unexpected(Failure::Refused);
  });
  auto r = failed.join_blocking();
  ASSERT_TRUE(r.has_value()) << "the task ended normally";
  ASSERT_FALSE(r->has_value());
  EXPECT_EQ(r->error(), Failure::Refused);

  auto panicked = rt::spawn(runtime, []() -> asio::awaitable<void> {
    throw std::runtime_error("writer broke");
    co_return;
  });
  auto p = panicked.join_blocking();
  ASSERT_FALSE(p.has_value());
  EXPECT_EQ(p.error().kind, rt::JoinError::Kind::Panicked);
  EXPECT_EQ(p.error().message, "writer broke");
}

TEST(Runtime, JoinFromAnotherTask) {
  rt::Runtime runtime;
  auto inner = rt::spawn(runtime, []() -> asio::awaitable<std::string> {
    co_await rt::sleep_for(5ms);
    co_return "inner";
  });
  auto outer = rt::spawn(runtime, [&inner]() -> asio::awaitable<std::string> {
    auto r = co_await inner.join();
    co_return r.value_or("failed") + " joined";
  });
  EXPECT_EQ(outer.join_blocking().value(), "inner joined");
}

TEST(Runtime, AbortStopsASleepingTask) {
  rt::Runtime runtime;
  std::atomic<bool> woke{false};
  auto handle = rt::spawn(runtime, [&]() -> asio::awaitable<void> {
    co_await rt::sleep_for(1h);
    woke = true;
  });
  handle.abort();
  auto r = handle.join_blocking();
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().kind, rt::JoinError::Kind::Aborted);
  EXPECT_FALSE(woke);
}

TEST(Runtime, CancellingTheTokenWakesASleepingTask) {
  rt::Runtime runtime;
  rt::CancelToken token;
  std::promise<void> sleeping;
  auto handle = rt::spawn(runtime, [&]() -> asio::awaitable<bool> {
    sleeping.set_value();
    co_return co_await rt::sleep_for(1h, token);
  });
  sleeping.get_future().wait();
  token.cancel();
  auto r = handle.join_blocking();
  ASSERT_TRUE(r.has_value());
  EXPECT_FALSE(*r) << "the sleep must report that it was cut short";
}

TEST(Runtime, BlockingTasksDoNotStallWorkers) {
  // Fill every blocking thread with a call that waits until a worker task has run. If blocking
  // calls ran on the workers, the worker task could never run and the calls would never return.
  // Threads started on demand come up as the calls find the started ones busy.
  for (const bool on_demand : {false, true}) {
    SCOPED_TRACE(on_demand ? "threads on demand" : "threads from the start");
    rt::Runtime runtime({.workers = 2, .blocking_threads = 4, .blocking_on_demand = on_demand});
    std::promise<void> worker_ran;
    std::shared_future<void> released = worker_ran.get_future().share();
    std::atomic<int> started{0};
    std::vector<rt::JoinHandle<bool>> blocked;
    for (int i = 0; i < 4; ++i) {
      blocked.push_back(rt::spawn(runtime, [&, released]() -> asio::awaitable<bool> {
        auto wait_for_worker = [&, released] {
          ++started;
          return released.wait_for(30s) == std::future_status::ready;
        };
        co_return co_await rt::run_blocking(runtime, std::move(wait_for_worker));
      }));
    }
    auto worker = rt::spawn(runtime, [&]() -> asio::awaitable<int> {
      co_await rt::sleep_for(1ms);
      co_return 7;
    });
    EXPECT_EQ(worker.join_blocking().value(), 7);
    worker_ran.set_value();
    for (auto& b : blocked) EXPECT_TRUE(b.join_blocking().value());
    EXPECT_EQ(started.load(), 4);
  }
}

// The threads of this process, as the kernel lists them.
std::size_t thread_count() {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) ++n;
  return n;
}

TEST(Runtime, BlockingThreadsOnDemandStartWithTheFirstCall) {
  // A program of one download whose worker is its calling thread starts no thread of its own
  // until it hands a call over; then one.
  const std::size_t before = thread_count();
  rt::Runtime runtime({.workers = 1, .blocking_threads = 2, .blocking_on_demand = true, .caller_is_worker = true});
  EXPECT_EQ(thread_count(), before) << "no blocking or file thread before a call";
  auto on = rt::block_on(runtime, [&]() -> asio::awaitable<bool> {
    co_return co_await rt::run_blocking(runtime, [] { return true; });
  }());
  EXPECT_TRUE(on.value());
  EXPECT_EQ(thread_count(), before + 1);
}

TEST(Runtime, BlockingThreadsOnDemandStartOnlyForCallsThatWouldWait) {
  rt::Runtime runtime({.workers = 1, .blocking_threads = 4, .blocking_on_demand = true});
  // One call at a time: always the one thread.
  std::set<std::thread::id> threads;
  for (int i = 0; i < 5; ++i) {
    auto id = rt::block_on(runtime, [&]() -> asio::awaitable<std::thread::id> {
      co_return co_await rt::run_blocking(runtime, [] { return std::this_thread::get_id(); });
    }());
    threads.insert(id.value());
  }
  EXPECT_EQ(threads.size(), 1u);
  // A call handed over without waiting (post_blocking) holds that thread until a later call has
  // run: the later one gets a thread of its own.
  std::promise<void> later_ran;
  std::shared_future<void> released = later_ran.get_future().share();
  std::promise<bool> first_released;
  auto first_done = first_released.get_future();
  runtime.post_blocking([released, &first_released] {
    first_released.set_value(released.wait_for(30s) == std::future_status::ready);
  });
  auto later = rt::block_on(runtime, [&]() -> asio::awaitable<int> {
    co_return co_await rt::run_blocking(runtime, [&] {
      later_ran.set_value();
      return 7;
    });
  }());
  EXPECT_EQ(later.value(), 7);
  EXPECT_TRUE(first_done.get());
}

TEST(Runtime, CallerAsWorkerRunsTheTasksWhileItWaitsInBlockOn) {
  rt::Runtime runtime({.workers = 1, .blocking_threads = 2, .blocking_on_demand = true, .caller_is_worker = true});
  const auto caller = std::this_thread::get_id();
  // A task that sleeps, hands a call to the blocking pool and starts and joins another task: all of
  // it runs on the calling thread but the blocking call.
  auto ran = rt::block_on(runtime, [&]() -> asio::awaitable<std::string> {
    const bool here = std::this_thread::get_id() == caller;
    co_await rt::sleep_for(1ms);
    const bool elsewhere =
        co_await rt::run_blocking(runtime, [caller] { return std::this_thread::get_id() != caller; });
    auto inner = rt::spawn(runtime, [&]() -> asio::awaitable<bool> { co_return std::this_thread::get_id() == caller; });
    const bool inner_here = (co_await inner.join()).value();
    co_return std::string(here ? "here " : "away ") + (elsewhere ? "pool " : "caller ") +
        (inner_here ? "here" : "away");
  }());
  EXPECT_EQ(ran.value(), "here pool here");
}

TEST(Runtime, RunBlockingPassesResultsAndExceptions) {
  rt::Runtime runtime;
  auto ok = rt::block_on(runtime, [&]() -> asio::awaitable<std::string> {
    co_return co_await rt::run_blocking(runtime, [] { return std::string("hashed"); });
  }());
  EXPECT_EQ(ok.value(), "hashed");

  auto thrown = rt::spawn(runtime, [&]() -> asio::awaitable<void> {
    co_await rt::run_blocking(runtime, [] { throw std::runtime_error("disk gone"); });
  });
  auto r = thrown.join_blocking();
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().message, "disk gone");
}

TEST(Runtime, LaneCallsRunOneAtATimeWhilePlainCallsGoOn) {
  // The first lane call to start holds the lane until a plain blocking call has run: a lane that
  // let its calls overlap would show a second one inside, and a lane that held the whole pool would
  // never let the plain call through.
  rt::Runtime runtime({.workers = 2, .blocking_threads = 3});
  const auto lane = runtime.make_blocking_lane();
  std::promise<void> plain_ran;
  std::shared_future<void> released = plain_ran.get_future().share();
  std::atomic<int> entered{0};
  std::atomic<int> inside{0};
  std::atomic<int> most{0};
  std::vector<rt::JoinHandle<bool>> calls;
  for (int i = 0; i < 8; ++i) {
    calls.push_back(rt::spawn(runtime, [&, released]() -> asio::awaitable<bool> {
      auto call = [&, released] {
        const int now = ++inside;
        int seen = most.load();
        while (seen < now && !most.compare_exchange_weak(seen, now)) {
        }
        bool ok = true;
        if (entered.fetch_add(1) == 0) ok = released.wait_for(30s) == std::future_status::ready;
        --inside;
        return ok;
      };
      co_return co_await rt::run_blocking_on(lane, std::move(call));
    }));
  }
  auto plain = rt::spawn(runtime, [&]() -> asio::awaitable<int> {
    co_return co_await rt::run_blocking(runtime, [&] {
      plain_ran.set_value();
      return 7;
    });
  });
  EXPECT_EQ(plain.join_blocking().value(), 7);
  for (auto& c : calls) EXPECT_TRUE(c.join_blocking().value());
  EXPECT_EQ(entered.load(), 8);
  EXPECT_EQ(most.load(), 1);
}

TEST(Runtime, FileCallsGoOnWhileEveryBlockingThreadWaits) {
  // Every blocking thread waits until a file call has run: file calls that shared the blocking
  // pool would never start, and the waits would run out.
  rt::Runtime runtime({.workers = 2, .blocking_threads = 2, .file_threads = 1});
  std::promise<void> file_call_ran;
  std::shared_future<void> released = file_call_ran.get_future().share();
  std::vector<rt::JoinHandle<bool>> blocked;
  for (int i = 0; i < 2; ++i) {
    blocked.push_back(rt::spawn(runtime, [&, released]() -> asio::awaitable<bool> {
      // Named: GCC 12 destroys a lambda made inside a co_await's operand once more than it makes
      // it, and this one owns a share of the future.
      auto wait = [released] { return released.wait_for(30s) == std::future_status::ready; };
      co_return co_await rt::run_blocking(runtime, std::move(wait));
    }));
  }
  auto file_call = rt::spawn(runtime, [&]() -> asio::awaitable<std::string> {
    co_return co_await rt::run_blocking_on(runtime.file_executor(), [&] {
      file_call_ran.set_value();
      return std::string("renamed");
    });
  });
  EXPECT_EQ(file_call.join_blocking().value(), "renamed");
  for (auto& b : blocked) EXPECT_TRUE(b.join_blocking().value());
}

TEST(Runtime, PartFileCallsRunOnTheCallingWorkerWhenAsked) {
  // A program of one download makes and finishes its part file on the thread that runs it; every
  // other runtime hands those calls to a file thread.
  const std::pair<const char*, bool> kCases[] = {{"on the worker", true}, {"on a file thread", false}};
  for (const auto& [name, on_worker] : kCases) {
    SCOPED_TRACE(name);
    rt::Runtime runtime({.workers = 1,
                         .blocking_threads = 2,
                         .blocking_on_demand = true,
                         .caller_is_worker = true,
                         .files_on_blocking_pool = true,
                         .part_files_on_worker = on_worker});
    auto task = [&]() -> asio::awaitable<std::thread::id> {
      co_return co_await rt::run_blocking_on(runtime.part_file_executor(), [] { return std::this_thread::get_id(); });
    };
    const auto ran_on = rt::block_on(runtime, task());
    ASSERT_TRUE(ran_on.has_value());
    EXPECT_EQ(*ran_on == std::this_thread::get_id(), on_worker);
  }
}

TEST(Runtime, ShutdownWithSuspendedTasksIsClean) {
  auto runtime = std::make_unique<rt::Runtime>();
  auto handle = rt::spawn(*runtime, []() -> asio::awaitable<void> { co_await rt::sleep_for(1h); });
  runtime.reset();  // must neither hang nor leak (checked by the sanitizer build)
  EXPECT_FALSE(handle.is_finished());
}

// The names of this process's threads, by their ids.
std::map<std::string, std::string> thread_names() {
  std::map<std::string, std::string> names;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::getline(comm, names[task.path().filename().string()]);
  }
  return names;
}

// A process held to a few cores (a container's set, `taskset`) runs as many workers as it has
// cores, at least two: more would only take turns on them.
TEST(Runtime, WorkersAreAsManyAsTheCoresTheProcessMayUse) {
  cpu_set_t all;
  ASSERT_EQ(::sched_getaffinity(0, sizeof all, &all), 0);
  std::vector<int> cores;
  for (int c = 0; c < CPU_SETSIZE; ++c)
    if (CPU_ISSET(c, &all)) cores.push_back(c);
  for (const std::size_t allowed : {std::size_t{1}, std::size_t{3}}) {
    if (cores.size() < allowed) continue;
    SCOPED_TRACE(allowed);
    int workers = -1;
    std::thread([&] {
      cpu_set_t some;
      CPU_ZERO(&some);
      for (std::size_t i = 0; i < allowed; ++i) CPU_SET(cores[i], &some);
      ASSERT_EQ(::sched_setaffinity(0, sizeof some, &some), 0);
      const auto before = thread_names();
      rt::Runtime runtime;
      // A second of small jobs: every worker there is takes some, and has named itself by then.
      std::atomic<int> left = 200;
      std::promise<void> done;
      for (int i = 0; i < 200; ++i) {
        asio::post(runtime.io_context(), [&] {
          std::this_thread::sleep_for(5ms);
          if (--left == 0) done.set_value();
        });
      }
      done.get_future().wait();
      workers = 0;
      for (const auto& [id, name] : thread_names())
        if (!before.contains(id) && name.starts_with(rt::kWorkerNamePrefix)) ++workers;
    }).join();
    EXPECT_EQ(workers, static_cast<int>(std::max<std::size_t>(2, allowed)));
  }
}

}  // namespace
