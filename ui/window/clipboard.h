#pragma once
// Copying text to the clipboard, with the off-screen test mode's guard: there nothing is copied
// and the text goes to the log instead. UI thread.
#include <optional>
#include <string>
#include <string_view>

namespace window {

// The text back, or nothing in the test mode (after logging it).
[[nodiscard]] std::optional<std::string> clipboard_guard(bool test_mode, std::string_view text);
// Whether the text is on the system clipboard (true in the test mode, where nothing is copied).
bool copy_to_system_clipboard(bool test_mode, std::string_view text);

}  // namespace window
