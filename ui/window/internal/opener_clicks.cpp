#include "ui/window/internal/opener_clicks.h"

#include <utility>

namespace window::internal {
namespace {

// The later of two times on SDL's clock, which wraps.
std::uint32_t later(std::optional<std::uint32_t> a, std::uint32_t b) {
  return a && static_cast<std::int32_t>(*a - b) > 0 ? *a : b;
}

}  // namespace

void OpenerClicks::pressed(const OpenerPress& press) {
  const std::optional<OpenerPress> before = std::exchange(last_, press);
  // The system counts the clicks of a run by when the program read them: a busy program (making
  // the window) reads them late, so a press soon after the one before continues the run as well.
  repeats_ = press.clicks >= 2 || (before && before->window == press.window && before->control == press.control &&
                                   press.time - before->time <= kOpenedWithin);
  // A window manager that handles a press of the run late, on a busy machine, gives the opener the
  // keyboard and then hands the press on to what is under the pointer by then: the window opened.
  const bool into_opened = run_ && before && press.window == run_->opened &&
                           (before->window == run_->opener || before->window == run_->opened) &&
                           press.time - before->time <= kOpenedWithin;
  if ((run_ && press.window == run_->opener && press.control == run_->control && repeats_) || into_opened) {
    due_until_ = later(due_until_, press.time + kOpenedWithin);
    return;
  }
  run_.reset();
  due_until_.reset();
  given_ = false;
}

void OpenerClicks::opened(std::uint64_t window, std::uint64_t parent, bool clicked, std::uint32_t now) {
  if (!clicked || !last_ || last_->window != parent || last_->control == 0 || now - last_->time > kOpenedWithin) return;
  run_ = Run{parent, last_->control, window, now};
  given_ = false;
  // Pressed again already while the window was being made: it takes the keyboard once it shows.
  if (repeats_) {
    due_until_ = now + kOpenedWithin;
  } else {
    due_until_.reset();
  }
}

void OpenerClicks::closed(std::uint64_t window) {
  if (!run_ || run_->opened != window) return;
  run_.reset();
  due_until_.reset();
  given_ = false;
}

void OpenerClicks::given(std::uint32_t now) {
  if (!run_ || !due_until_) return;
  given_ = true;
  due_until_ = later(due_until_, now + kOpenedWithin);
}

void OpenerClicks::not_shown_yet(std::uint32_t now) {
  if (!run_ || !due_until_ || now - run_->opened_at > kShownWithin) return;
  if (static_cast<std::int32_t>(now + kOpenedWithin - *due_until_) > 0) due_until_ = now + kOpenedWithin;
}

std::optional<std::uint64_t> OpenerClicks::due(std::uint32_t now) {
  if (!run_ || !due_until_) return std::nullopt;
  if (static_cast<std::int32_t>(now - *due_until_) > 0) {
    due_until_.reset();
    return std::nullopt;
  }
  return run_->opened;
}

}  // namespace window::internal
