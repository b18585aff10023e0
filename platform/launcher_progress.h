#pragma once
// The progress on the program's launcher and task-bar button: the LauncherEntry "Update" signal
// on the session bus, which docks and task managers read for the application's desktop entry.
// Sent only when what it shows changes (the value counted in thousandths). UI thread.
#include <cstdint>
#include <optional>

namespace platform {

struct LauncherProgress {
  bool shown = false;
  double fraction = 0;  // 0 .. 1
};

// What a launcher was last told: shown and the value in thousandths.
struct LauncherShown {
  bool shown = false;
  std::uint32_t thousandths = 0;
  bool operator==(const LauncherShown&) const = default;
};

// The state to send for `wanted` after `last` (none before the first send): none when nothing
// changes, so a hidden bar hidden again or the same value again sends nothing. Pure.
[[nodiscard]] std::optional<LauncherShown> launcher_change(std::optional<LauncherShown> last, LauncherProgress wanted);

// Sends the signal when the shown state changed since the last send of this thread; a bus that
// cannot be reached is tried again at the next change.
void show_launcher_progress(LauncherProgress wanted);

}  // namespace platform
