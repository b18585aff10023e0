#pragma once
// Whole lines to a file descriptor from any thread; the first failure sticks. Lines given while
// another thread writes are gathered, and that thread writes them in one go once its write is
// done: answers that come at once (a step of the program answers many calls together) cost one
// write between them, not one each, and their threads do not wait in turn for each other's write.
// A line is written before the thread writing it returns, so once every thread that gave lines
// has returned, all of them are out. What is gathered is bounded: past 1 MiB a thread waits for the
// write under way, as it would for its own (a client that reads nothing holds its writers).

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace mcp {

class LineWriter {
 public:
  explicit LineWriter(int fd) : fd_(fd) {}
  // Writes `text` and a line feed, at once or after the write under way; none after a failure.
  void line(std::string_view text);
  // The first failure ("writing standard output: ..."), once a write failed.
  std::optional<std::string> failure();

 private:
  int fd_;
  std::mutex mutex_;
  std::condition_variable room_;  // the lines gathered were taken for writing
  std::size_t held_ = 0;          // threads waiting for that
  std::string pending_;  // lines given while a write was under way
  bool writing_ = false;  // a thread writes: the lines given meanwhile are left to it
  std::optional<std::string> failure_;
};

}  // namespace mcp
