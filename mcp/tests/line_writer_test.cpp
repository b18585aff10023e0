#include "mcp/internal/line_writer.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

// A socket pair of records: every write on one end is one record on the other, so the test sees
// how the lines were grouped into writes.
struct RecordPair {
  RecordPair() {
    EXPECT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fds), 0);
  }
  ~RecordPair() {
    ::close(fds[0]);
    ::close(fds[1]);
  }
  int fds[2] = {-1, -1};
};

}  // namespace

// While one thread's write waits (the reader reads nothing), lines given by other threads do not
// wait behind it: they are gathered, and the waiting thread writes them all in one write once its
// own is out.
TEST(LineWriter, LinesGivenDuringAWriteGoOutTogetherInTheNextOne) {
  RecordPair pair;
  // Full: the next write waits until the reader takes something.
  int fillers = 0;
  while (::send(pair.fds[0], "x", 1, MSG_DONTWAIT) == 1) ++fillers;
  ASSERT_GT(fillers, 0);

  mcp::LineWriter writer(pair.fds[0]);
  constexpr int kThreads = 8;
  std::atomic<int> returned{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i)
    threads.emplace_back([&writer, &returned, i] {
      writer.line("line " + std::to_string(i));
      ++returned;
    });
  // One of them writes and waits; every other one is back at once.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (returned.load() < kThreads - 1 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
  ASSERT_EQ(returned.load(), kThreads - 1) << "the other lines waited for the write under way";

  std::vector<std::string> records;
  std::size_t lines = 0;
  char buffer[4096];
  while (lines < kThreads) {
    const ssize_t n = ::recv(pair.fds[1], buffer, sizeof buffer, 0);
    ASSERT_GT(n, 0);
    const std::string record(buffer, static_cast<std::size_t>(n));
    if (record == "x") continue;
    records.push_back(record);
    for (const char c : record) lines += c == '\n' ? 1 : 0;
  }
  for (auto& thread : threads) thread.join();
  ASSERT_EQ(records.size(), 2u) << "one write for the first line, one for the seven given meanwhile";
  EXPECT_EQ(std::count(records[1].begin(), records[1].end(), '\n'), kThreads - 1);
  std::string all = records[0] + records[1];
  for (int i = 0; i < kThreads; ++i) EXPECT_NE(all.find("line " + std::to_string(i) + "\n"), std::string::npos) << i;
  EXPECT_FALSE(writer.failure());
}

// A write that fails is reported, and later lines are dropped instead of written.
TEST(LineWriter, TheFirstFailureSticks) {
  RecordPair pair;
  mcp::LineWriter writer(pair.fds[0]);
  writer.line("before");
  char buffer[64];
  ASSERT_EQ(::recv(pair.fds[1], buffer, sizeof buffer, 0), 7);
  ::close(pair.fds[1]);
  pair.fds[1] = -1;
  const auto old_handler = ::signal(SIGPIPE, SIG_IGN);
  writer.line("after");
  ::signal(SIGPIPE, old_handler);
  ASSERT_TRUE(writer.failure());
  EXPECT_TRUE(writer.failure()->starts_with("writing standard output: ")) << *writer.failure();
  writer.line("dropped");
  EXPECT_TRUE(writer.failure());
}
