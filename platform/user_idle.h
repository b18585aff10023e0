#pragma once
// Whether the user is away from the computer: logind's idle hint, true while every session is
// idle. Desktops report idleness to logind (with their screen saver); with no session at all,
// nobody is there to be active.

#include <optional>

namespace platform {

// logind's IdleHint on the system bus; none when logind can't be asked. Blocking (one call on
// the system bus); any thread.
[[nodiscard]] std::optional<bool> user_idle();

}  // namespace platform
