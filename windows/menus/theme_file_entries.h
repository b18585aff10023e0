#pragma once
// The user's theme files as the Theme menu lists them: the entries of the themes list that stand
// for a file (pywal's colours among them), in list order. The list is read again at most every
// 2 s while a menu asks for it, so a file added to the themes folder shows up. UI thread.
#include <vector>

#include "ui/theme/theme_file.h"

namespace menus {

[[nodiscard]] const std::vector<themefile::ThemeListEntry>& theme_file_entries();

}  // namespace menus
