#pragma once
// What every dialog window of the program is opened with: its id, its title in the UI language,
// its content size from the table of dialogs (or the opener's), the UI language's direction and
// whether the theme draws window captions itself. UI thread.
#include <string_view>

#include "ui/dialog/dialog_runner.h"

namespace dialogs {

// `english_title` is translated; the size is the body's in points.
[[nodiscard]] dialog::DialogRequest dialog_request(std::string_view id, std::string_view english_title, float width,
                                                   float height);

// Whether the current theme draws window captions itself (its windows are borderless).
[[nodiscard]] bool theme_draws_captions();

}  // namespace dialogs
