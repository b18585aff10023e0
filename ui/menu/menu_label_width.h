#pragma once
// The width of a menu label as the menu bar and the menus lay it out, in points: the label
// (translated, its marks removed) shaped in the UI font at the theme's UI size and rounded up, or
// its classic width in whole pixels when the shaped one is not more than a point wider. UI thread.
#include <string_view>

namespace chrome {

[[nodiscard]] float menu_label_width(std::string_view text);

}  // namespace chrome
