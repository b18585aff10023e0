// The folder check asked from a frame: its waits are bounded, its answers kept for their age.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>
#include <tuple>

#include "app/files/folder_check.h"
#include "testing/temp_folder.h"

namespace {

using namespace std::chrono_literals;
using launch::FolderAnswer;
namespace fs = std::filesystem;

// Waits up to 20 s for `done`.
template <class F>
bool eventually(F done) {
  // `done` is tried before the clock is read, so a condition that already holds returns without a
  // sleep, and false comes only after a try that failed.
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

TEST(FolderCheck, AnswersFoldersFilesAndMissingPaths) {
  const fs::path dir = fixture::make_temp_folder("folder-check");
  std::ofstream(dir / "file.txt") << "x";
  // Built without a probe of its own, so the answers come from the real folder and file made
  // above.
  auto check = std::make_shared<launch::FolderCheck>();
  const std::tuple<const char*, fs::path, FolderAnswer> cases[] = {
      {"a folder", dir, FolderAnswer::Yes},
      {"a file", dir / "file.txt", FolderAnswer::No},
      {"nothing there", dir / "missing", FolderAnswer::No},
  };
  for (const auto& [name, path, want] : cases) {
    SCOPED_TRACE(name);
    // A loaded machine may need more than one frame's wait.
    FolderAnswer got = FolderAnswer::NotKnownYet;
    ASSERT_TRUE(eventually([&] {
      // No repaint callback is passed: the loop asks again instead, each try waiting up to 50 ms
      // for the answer.
      got = launch::folder_exists_check(check, path, false, {}, 1s, 50ms);
      return got != FolderAnswer::NotKnownYet;
    }));
    EXPECT_EQ(got, want);
  }
  fs::remove_all(dir);
}

// A probe that blocks until released, as a folder on an unreachable share does.
struct SlowProbe {
  // Guards `released`; `calls` is atomic because the test reads it without this lock.
  std::mutex mutex;
  std::condition_variable cv;
  bool released = false;
  std::atomic<int> calls = 0;
  bool operator()(const fs::path&) {
    ++calls;
    std::unique_lock lock(mutex);
    // The predicate covers a release that came before the wait as well as spurious wakeups. Once
    // released, later calls return at once.
    cv.wait(lock, [&] { return released; });
    return true;
  }
  void release() {
    {
      // Setting the flag under the lock keeps a prober from missing the notification between
      // testing the flag and going to sleep.
      std::lock_guard lock(mutex);
      released = true;
    }
    cv.notify_all();
  }
};

TEST(FolderCheck, ASlowFolderCostsTheFrameAtMostItsWaitAndRepaintsWhenKnown) {
  auto probe = std::make_shared<SlowProbe>();
  // The mutex makes SlowProbe uncopyable, so the lambda shares ownership of it, and the test
  // releases the same object the check is blocked in.
  auto check = std::make_shared<launch::FolderCheck>([probe](const fs::path& p) { return (*probe)(p); });
  std::atomic<int> repaints = 0;
  const auto repaint = [&] { ++repaints; };

  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(launch::folder_exists_check(check, "/net/share", false, repaint, 1s, 50ms), FolderAnswer::NotKnownYet);
  const auto waited = std::chrono::steady_clock::now() - start;
  // The lower bound shows the call really waited for an answer; 45 rather than 50 leaves a little
  // room for timing.
  EXPECT_GE(waited, 45ms);
  EXPECT_LT(waited, 2s);  // bounded by the wait, not by the file system
  // Asked again while the worker still waits: no second worker.
  EXPECT_EQ(launch::folder_exists_check(check, "/net/share", false, repaint, 1s, 1ms), FolderAnswer::NotKnownYet);
  probe->release();
  // Two asks passed the callback, yet one repaint is expected for the one answer.
  ASSERT_TRUE(eventually([&] { return repaints.load() == 1; }));
  EXPECT_EQ(probe->calls, 1);
  EXPECT_EQ(launch::folder_exists_check(check, "/net/share", false, repaint, 1s, 50ms), FolderAnswer::Yes);
}

TEST(FolderCheck, AFreshAnswerIsReusedAndAStaleOrOtherOneAskedAgain) {
  std::atomic<int> calls = 0;
  // Says yes to any path, so "/a" and "/b" need not exist and the call count alone tells a stored
  // answer from a new probe.
  auto check = std::make_shared<launch::FolderCheck>([&](const fs::path&) {
    ++calls;
    return true;
  });
  const auto ask = [&](const fs::path& p, bool flag, std::chrono::milliseconds age) {
    FolderAnswer got = FolderAnswer::NotKnownYet;
    EXPECT_TRUE(eventually([&] {
      got = launch::folder_exists_check(check, p, flag, {}, age, 50ms);
      return got != FolderAnswer::NotKnownYet;
    }));
    return got;
  };
  EXPECT_EQ(ask("/a", false, 10s), FolderAnswer::Yes);
  const int first = calls;
  EXPECT_EQ(ask("/a", false, 10s), FolderAnswer::Yes);
  EXPECT_EQ(calls, first) << "asked twice within the age: the stored answer";
  ask("/a", true, 10s);
  EXPECT_GT(calls, first) << "another flag is another question";
  // The flag stays true for "/b", so the path is the only difference from the question before.
  const int second = calls;
  ask("/b", true, 10s);
  EXPECT_GT(calls, second);
  const int third = calls;
  // Makes the stored answer older than the 1 ms age passed next.
  std::this_thread::sleep_for(5ms);
  (void)launch::folder_exists_check(check, "/b", true, {}, 1ms, 50ms);
  // The count is polled because the new probe may run on after the asking call has returned.
  EXPECT_TRUE(eventually([&] { return calls > third; })) << "a stale answer is asked again";
}

}  // namespace
