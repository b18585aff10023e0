/*
 * Cuts buffered input into lines and reads up to 64 KiB more only once no line feed is left in the
 * buffer. Each pass searches first, then drops what was handed out, applies the length limit and
 * reads. The state lasts between calls, so a line may arrive over many reads.
 */
#include "mcp/internal/line_reader.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace mcp {

std::expected<std::optional<InputLine>, std::string> LineReader::next() {
  for (;;) {
    if (const auto lf = buffer_.find('\n', std::max(scanned_, begin_)); lf != std::string::npos) {
      const std::size_t begin = std::exchange(begin_, lf + 1);
      scanned_ = begin_;
      // This line feed ends a line already reported, so the search goes on behind it.
      if (skipping_) {
        skipping_ = false;
        continue;
      }
      if (lf - begin > max_line_) return InputLine{.text = {}, .too_long = true};
      return InputLine{.text = buffer_.substr(begin, lf - begin)};
    }
    buffer_.erase(0, begin_);
    begin_ = 0;
    if (skipping_) {
      buffer_.clear();
    } else if (buffer_.size() > max_line_) {
      // No line feed within the limit: the line is too long whatever follows.
      buffer_.clear();
      skipping_ = true;
      scanned_ = 0;
      return InputLine{.text = {}, .too_long = true};
    }
    scanned_ = buffer_.size();
    // Tested after the clearing above, so a skipped line cut off by the end of input gives no last
    // line.
    if (ended_) {
      if (buffer_.empty()) return std::optional<InputLine>{};
      scanned_ = 0;
      return InputLine{.text = std::exchange(buffer_, {})};
    }
    char chunk[65536];
    const ssize_t n = ::read(fd_, chunk, sizeof chunk);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(std::string("reading standard input: ") + std::strerror(errno));
    }
    if (n == 0) ended_ = true;
    buffer_.append(chunk, static_cast<std::size_t>(n));
  }
}

}  // namespace mcp
