#pragma once
// The screen requests that the main window carries out from its own state: "menu", "context",
// "drop-target-menu", "zoom", "renderer-lost", "minimized", "theme" and "theme-add". Each adds a
// ScreenAsk to the App's list for the window's next frame; the App's part (the download a menu is
// for, the selection, the checks of the argument) is done here. UI thread.
#include <string_view>

namespace app {

struct App;

// False when `name` is none of these screens. Otherwise true, with a ScreenAsk added to
// App::screen_asks where the request asks for something: nothing for an empty list where a
// download is needed, a zoom that is no number or out of 0.5 to 4, a theme file by a relative
// path, and, outside the off-screen test mode (`test_mode`), for "zoom", "renderer-lost" and
// "drop-target-menu".
bool ask_window_screen(App& app, std::string_view name, std::string_view argument, bool test_mode);

}  // namespace app
