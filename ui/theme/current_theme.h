#pragma once
// The process's current theme and dark-mode flag. Published records are never freed, so a
// reference from current_theme() stays valid for the life of the process. Any thread reads.
#include "ui/theme/theme.h"

namespace theme {

// One atomic load and a compare on the usual path; the lock only after an install.
[[nodiscard]] const Theme& current_theme();
// The dark palette while the dark-mode flag is set, else the light one.
[[nodiscard]] const ThemePalette& current_palette();
// Makes `t` current: a built-in record when `t` equals one, else a new record kept for good.
// UI thread.
void install_theme(Theme t);

// Starts set. Written by the window creator and the periodic theme check; returns the old value.
bool exchange_dark_mode(bool dark);
[[nodiscard]] bool dark_mode();
// The rule for the flag: `always_dark`, or `dark_mode_support` while the desktop prefers dark.
[[nodiscard]] constexpr bool dark_mode_rule(bool always_dark, bool dark_mode_support, bool desktop_dark) {
  return always_dark || (dark_mode_support && desktop_dark);
}

}  // namespace theme
