#pragma once
// Lines from a file descriptor, each at most a given length: a longer line is reported once as too
// long and skipped to its end without being kept, so a client's runaway line costs neither memory
// nor repeated scans. The last line may lack its line feed. Used by the serving thread only.

#include <cstddef>
#include <expected>
#include <optional>
#include <string>

namespace mcp {

struct InputLine {
  std::string text;  // empty when too_long
  bool too_long = false;
};

class LineReader {
 public:
  LineReader(int fd, std::size_t max_line) : fd_(fd), max_line_(max_line) {}
  // The next line; none at the end of the input; an error text when reading fails.
  std::expected<std::optional<InputLine>, std::string> next();

 private:
  int fd_;
  std::size_t max_line_;
  std::string buffer_;
  // Where the next line begins: the lines before it were handed out, and are dropped only before
  // the next read, so a read of many lines moves the rest once rather than once a line.
  std::size_t begin_ = 0;
  std::size_t scanned_ = 0;  // bytes of buffer_ known to hold no line feed
  bool skipping_ = false;    // inside a line already reported as too long
  bool ended_ = false;
};

}  // namespace mcp
