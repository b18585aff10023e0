// The direction a line of text reads in by itself: that of its first strong character, as the
// bidirectional algorithm takes it when no direction is given. A path or an address typed in a
// right-to-left window still reads left to right, with its leading "/" at its start.
#pragma once

#include <optional>
#include <string_view>

namespace text {

// True for right to left, false for left to right; none when the text has no strong character
// (empty, digits, punctuation), where the caller's own direction holds.
[[nodiscard]] std::optional<bool> first_strong_right_to_left(std::string_view utf8);

}  // namespace text
