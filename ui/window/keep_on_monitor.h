#pragma once
// The monitor around a point and a window kept on it, in toolkit points (pixels over the zoom
// factor). The monitor's work area is SDL's usable bounds of the display nearest the point;
// VORQ_TEST_SCREEN ("<width>x<height>", read once) replaces it for the work size, and in the
// off-screen test mode (VORQ_OFFSCREEN=1) no work rectangle is known and no window is moved.
// UI thread.
#include <cstdint>
#include <optional>

#include "ui/window/monitor_fit.h"

namespace window {

inline constexpr SizeF kMainWindowFitMinimum{600, 300};

[[nodiscard]] std::optional<SizeF> monitor_work_size(float x, float y);
[[nodiscard]] std::optional<RectF> monitor_work_rect(float x, float y);

// Shrinks and moves an open window so that it fits the monitor under its centre (nothing while it
// is minimised, maximised or full screen). The main window calls it once its place is known; `content` is the size its body
// wants, when it has one.
void keep_on_monitor(std::uint64_t id, SizeF minimum, std::optional<SizeF> content = std::nullopt);

}  // namespace window
