#pragma once
// A theme that ended a start is not read again at the next one: while a start reads its theme the
// data folder holds "theme-reading" with the theme's name; a start that finds it left behind keeps
// the name in "theme-failed" and shows the classic look for that theme until a theme is chosen
// from the menu. Without a data folder nothing is kept. UI thread.
#include <string>
#include <string_view>
#include <vector>

namespace theme {

// As select_theme, for the theme a start asks for.
std::vector<std::string> select_start_theme(std::string_view name);
// A theme chosen by the user is tried again, whatever ended a start before.
void forget_failed_theme();

}  // namespace theme
