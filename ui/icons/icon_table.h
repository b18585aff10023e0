#pragma once
// The process's icon sets by name: the built-in sets, made on first use, and the sets of theme
// icon folders registered beside them. Any thread; the lock is held only to find or insert.
#include <memory>
#include <string>
#include <string_view>

#include "ui/icons/icon_set.h"

namespace themeicons {

using SharedIconSet = std::shared_ptr<const IconSet>;

// The set registered under exactly `name` (case counts), or nullptr. A handle stays valid after
// the set is replaced.
[[nodiscard]] SharedIconSet icon_set(std::string_view name);
// Registers `set` under `name`, replacing a set of that name for every later look-up.
void register_icon_set(std::string name, IconSet set);

}  // namespace themeicons
