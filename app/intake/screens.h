#pragma once
// Screen requests ("-show <name>[:<argument>]"): the window, menu or state a hand-off asks the
// program's window to show. A window a command opens is found in the table of window commands
// (app/actions/window_opens.h); the rest are screens of their own. UI thread.

#include <optional>
#include <string>
#include <string_view>

#include "app/intake/intake_links.h"

namespace app {

struct App;

// Performs the screen request `show`: the crash monitor's test, else (with a window) the window
// brought forward for the program's own second start and the screen opened. The refusal's text
// when there is no window to show.
[[nodiscard]] std::optional<std::string> screen_request(App& app, std::string_view show, HandOffOrigin origin);

}  // namespace app
