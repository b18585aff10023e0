#pragma once
// The built-in classic theme: the look from start-up on and the base of every other theme.
#include "ui/theme/theme.h"

namespace theme {

[[nodiscard]] const Theme& classic_theme();

}  // namespace theme
