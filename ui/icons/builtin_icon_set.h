#pragma once
// The six built-in icon sets the themes name ("metro" our own one-colour drawings; "adwaita" and
// "breeze" one-colour and colour pictures of the desktop themes of those names; "luna", "aero" and
// "aqua" colour PNGs at 16, 24, 32 and 48 pixels), and our own drawings that every caller may fall
// back to, whatever set the theme names. The pictures and their sources: ui/icons/README.md.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ui/icons/icon_set.h"

namespace themeicons {

// The names the themes may give their icon set, in the order the registry is built.
inline constexpr std::string_view kBuiltinSetNames[] = {"metro", "adwaita", "breeze", "luna", "aero", "aqua"};
// The name the fallbacks draw our own pictures by, whatever set the theme names.
inline constexpr std::string_view kOwnSetName = "zarodownload";

// Whether the set of that name is indexed with every SVG one-colour ("metro": our drawings carry
// no colour of their own).
[[nodiscard]] bool builtin_set_all_tintable(std::string_view set_name);
// One built-in set's source list in its order (empty for a name that is none of them).
[[nodiscard]] std::vector<IconSetFile> builtin_set_files(std::string_view set_name);
// Our own drawings: every catalogue id once, listed at 16 pixels, an SVG that serves any size.
[[nodiscard]] std::vector<IconSetFile> own_set_files();
// The registry's first content: the six built-in sets and our own under kOwnSetName.
[[nodiscard]] std::vector<std::pair<std::string, IconSet>> builtin_icon_sets();

}  // namespace themeicons
