#pragma once
// What the start-up hands the window's application creator: the inputs live in one cell that the
// first creator empties; a later creator (another renderer after the app was made) gets an error.
// UI thread.
#include <chrono>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace window {

inline constexpr std::string_view kAppAlreadyMade = "the app was already made";

template <class Inputs>
class StartInputsCell {
 public:
  explicit StartInputsCell(Inputs inputs) : inputs_(std::move(inputs)) {}
  [[nodiscard]] std::expected<Inputs, std::string> take() {
    if (!inputs_) return std::unexpected(std::string(kAppAlreadyMade));
    Inputs out = std::move(*inputs_);
    inputs_.reset();
    return out;
  }
  [[nodiscard]] bool taken() const { return !inputs_; }

 private:
  std::optional<Inputs> inputs_;
};

// VORQ_TEST_SLOW_START in the off-screen test mode: whole milliseconds (digits, an optional
// leading '+', blanks around); nullopt otherwise.
[[nodiscard]] std::optional<std::chrono::milliseconds> slow_start_delay(std::optional<std::string_view> value,
                                                                       bool test_mode);
// Applies it: logs "testing: making the app N ms slower" and sleeps. Call while the first-frame
// clock is paused.
void apply_slow_start(bool test_mode);

}  // namespace window
