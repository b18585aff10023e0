#pragma once
// The program's own icon set: one-colour SVG drawings of every catalogue id, drawn for this
// program on a 16-unit grid in a neutral grey (coloured badges kept), recoloured at use.
#include <string>
#include <utility>
#include <vector>

#include "ui/icons/icon_set.h"

namespace themeicons {

// The names the themes may give their icon set; each finds the built-in drawings.
inline constexpr std::string_view kBuiltinSetNames[] = {"metro", "adwaita", "breeze", "luna", "aero", "aqua"};
// The name the fallbacks draw the built-in pictures by, whatever set the theme names.
inline constexpr std::string_view kOwnSetName = "zarodownload";

// The built-in set's source list: every picture at 16 pixels, an SVG that serves any size.
[[nodiscard]] std::vector<IconSetFile> builtin_set_files();
// The registry's first content: the built-in set under each of the names above and kOwnSetName.
[[nodiscard]] std::vector<std::pair<std::string, IconSet>> builtin_icon_sets();

}  // namespace themeicons
