#pragma once
// A text that a service sent and the user will see: trimmed, without control characters, and cut
// to at most 300 characters.

#include <string>
#include <string_view>

namespace debrid {

inline constexpr std::size_t kMaxShownChars = 300;

// `text` must be UTF-8 (service answers are read as such); cuts never split a character.
[[nodiscard]] std::string shown_text(std::string_view text);

}  // namespace debrid
