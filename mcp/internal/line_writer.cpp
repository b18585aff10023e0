/*
 * A thread that finds no write under way becomes the writer and loops until nothing is gathered;
 * the others append and leave. The mutex is released around the write itself so that lines can
 * gather, and writing_ keeps a second writer out.
 */
#include "mcp/internal/line_writer.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace mcp {
namespace {

constexpr std::size_t kGatheredMax = 1 << 20;

}  // namespace

void LineWriter::line(std::string_view text) {
  std::unique_lock lock(mutex_);
  if (writing_ && pending_.size() >= kGatheredMax) {
    ++held_;
    room_.wait(lock, [this] { return failure_ || !writing_ || pending_.size() < kGatheredMax; });
    --held_;
  }
  // Checked after the wait, since the write waited for may have failed.
  if (failure_) return;
  // The bound is tested before this append, so pending_ can pass it by one line.
  pending_.append(text);
  pending_ += '\n';
  if (writing_) return;
  writing_ = true;
  std::string out;
  while (!pending_.empty() && !failure_) {
    out.clear();
    out.swap(pending_);
    if (held_ > 0) room_.notify_all();
    lock.unlock();
    std::optional<std::string> failed;
    std::string_view rest = out;
    while (!rest.empty()) {
      const ssize_t n = ::write(fd_, rest.data(), rest.size());
      if (n < 0) {
        if (errno == EINTR) continue;
        failed = std::string("writing standard output: ") + std::strerror(errno);
        break;
      }
      rest.remove_prefix(static_cast<std::size_t>(n));
    }
    lock.lock();
    if (failed) failure_ = std::move(failed);
  }
  // Only a failure leaves lines here, and they are dropped.
  pending_.clear();
  writing_ = false;
  if (held_ > 0) room_.notify_all();
}

std::optional<std::string> LineWriter::failure() {
  const std::lock_guard lock(mutex_);
  return failure_;
}

}  // namespace mcp
