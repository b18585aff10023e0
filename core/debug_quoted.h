#pragma once
// A text as a reader of a message or a log line reads it back: in double quotes, with ", \ and the
// control characters escaped by a backslash (\n, \r, \t, other controls and DEL as \u{1b}). Pure;
// any thread.
#include <string>
#include <string_view>

namespace debug_text {

[[nodiscard]] std::string quoted(std::string_view text);

}  // namespace debug_text
