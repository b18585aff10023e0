#pragma once
// The windows a command opens: a row per window with its id, the command that opens it, its
// `-show` name and what the command does (fills the window's slot; the window side draws it from
// the next frame, windows/main/window_table.cpp). run_action performs a row's command through the
// row and a screen request (app/intake/screens.cpp) finds its row by the `-show` name. A window
// opened by a command joins by one row here and one in the window table.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "app/actions/action.h"
#include "app/actions/action_window.h"

namespace app {

struct App;

// How "-show <name>:<argument>" makes the row's command.
enum class ShowForm : std::uint8_t {
  command,        // the command alone
  first_download, // the command for the list's first download; nothing on an empty list
  page_text,      // the argument is the command's text (a page key)
  rules_flag,     // the argument "rules" sets the command's flag (the rules page)
  category,       // the argument names a category, matched ignoring letter case; nothing when none
};

struct WindowOpen {
  std::string_view id;  // the window's id, its row in the window table
  ActionKind command;
  std::string_view show;  // empty: no screen request opens it
  ShowForm show_form = ShowForm::command;
  // The command's work: `context` is the download it was given or the only selected one.
  void (*open)(App& app, const Action& action, std::optional<std::uint64_t> context, ActionWindow& window) = nullptr;
};

[[nodiscard]] std::span<const WindowOpen> window_opens();
[[nodiscard]] const WindowOpen* window_open_by_command(ActionKind command);
[[nodiscard]] const WindowOpen* window_open_by_show(std::string_view show);

}  // namespace app
