#pragma once
// The notice ("notice": the App's pending notice with its title, one OK) and the download-limit
// notice ("limit-notice": two lines, one OK), each in a window of its own. The run_ functions are
// what the main window's dialog pass calls every frame: they show the App's slot while it holds
// something and clear it once the window is dismissed (OK, Enter, Escape or the window's close).
// UI thread, inside a frame of the opener's window.
#include <array>
#include <string>

#include "app/app.h"
#include "app/slots/window_slots.h"

namespace dialogs {

// The notice window's content width for a message: 40 + 5.6 per character, within 260..480.
[[nodiscard]] float notice_width(std::string_view message);

// True once the window was dismissed.
[[nodiscard]] bool notice_window(const app::Notice& notice);
void run_notice_window(app::App& app);

// The two lines: the limit reached, and when downloads resume ("%-I:%M %p" in English, else 24-hour).
[[nodiscard]] std::array<std::string, 2> limit_notice_lines(const app::LimitNotice& notice);
[[nodiscard]] bool limit_notice_window(const std::array<std::string, 2>& lines);
void run_limit_notice_window(app::App& app);

}  // namespace dialogs
