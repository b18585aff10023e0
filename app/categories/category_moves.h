#pragma once
// Move to category: downloads already in the list change their category, so that the categories
// tree shows them under the one chosen. UI thread.

#include <cstdint>
#include <span>

#include "app/app.h"

namespace app {

// Each download of `ids` takes `category` (General, or a category the tree lists); the files stay
// where they are (a category's folder is where new downloads of it go). The list is saved.
void move_to_category(App& app, std::span<const std::uint64_t> ids, const settings::Category& category);

}  // namespace app
