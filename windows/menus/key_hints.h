#pragma once
// The key of a command, as shown beside its menu entry and in the keyboard-shortcuts window: key
// names in English ("Ctrl+N"); the menus translate them in the context "key". Pure; any thread.
#include <optional>
#include <string_view>

#include "app/actions/action.h"

namespace menus {

// "Ctrl+N", "Delete", "Shift+Delete", "Ctrl+M", "Ctrl+0" (the 100 % interface size only), "Enter",
// "Alt+Enter", "Ctrl+F", "F3" or "Ctrl+A" for the commands that have a key; none for the others.
[[nodiscard]] std::optional<std::string_view> shortcut_hint(const app::Action& action);

}  // namespace menus
