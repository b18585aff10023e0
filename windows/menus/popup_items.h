#pragma once
// The items of the widget popups every window opens: an edit box's history and a combo box's
// choices. Labels have their "&" doubled and are interned, as the menus' are. UI thread.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "windows/menus/menu_items.h"

namespace winui {

// One item per entry; an entry above 72 characters shows its first 36, "…" and its last 35.
[[nodiscard]] std::vector<menus::MenuItem> history_items(std::span<const std::string> entries);
// One radio item per choice, translated, checked for the current index.
[[nodiscard]] std::vector<menus::MenuItem> choice_items(std::span<const std::string_view> choices,
                                                        std::size_t current);

}  // namespace winui
