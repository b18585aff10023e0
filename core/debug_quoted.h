#pragma once
// A text as a reader of a message or a log line reads it back: in double quotes, with ", \ and the
// control characters escaped by a backslash (\n, \r, \t, other controls and DEL as \u{1b}). Pure;
// any thread.
#include <string>
#include <string_view>

namespace debug_text {

enum class Escapes {
  all,                  // ", \ and the control characters
  quote_and_backslash,  // only " and \; every other byte as it is
};

[[nodiscard]] std::string quoted(std::string_view text, Escapes escapes = Escapes::all);

}  // namespace debug_text
