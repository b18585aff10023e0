#pragma once
// Frames drawn for nothing: no input taken, no animation or tick asking for them, no settling
// after an input, and nothing on the screen changed. A window loop that never waits (an event it
// keeps putting back, a request made again in every frame) draws such frames as fast as the
// machine can, on a whole core; the first one is logged, once a run, so that a busy loop shows in
// the log whatever caused it. UI thread.
#include <cstdint>

namespace window::internal {

class IdleFrames {
 public:
  // After each pass of the loop that drew its windows: whether anything asked for the pass, and
  // whether any window put a changed frame on the screen.
  void frame(bool asked, bool changed);
  [[nodiscard]] std::uint64_t count() const { return count_; }

 private:
  std::uint64_t count_ = 0;
};

}  // namespace window::internal
