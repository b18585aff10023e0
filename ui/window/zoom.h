#pragma once
// The interface size: one zoom factor for the whole program (every window's points are scaled by
// it, and by the desktop's own scale), kept on five levels by the zoom keys and the UI scale setting. The App applies the setting
// with set_zoom_level, or a VORQ_ZOOM value as it is with set_zoom_factor. Every window follows a
// change at its next frame: the shell rebuilds the fonts at their sizes times the factor and
// restyles the toolkit; controls turn their sizes in points into pixels with points_to_pixels.
#include <array>
#include <cstdint>
#include <optional>

#include "ui/widgets/frame_input.h"

namespace window {

inline constexpr std::array<std::uint16_t, 5> kZoomLevels{100, 125, 150, 175, 200};

// The level nearest a percentage; of two equally near, the lower.
[[nodiscard]] std::uint16_t nearest_zoom_level(double percent);
// The percentage of a zoom factor, rounded and held within 0..1000 (not a number: 0).
[[nodiscard]] std::uint16_t zoom_percent(float factor);

// Takes this frame's first zoom key out of `in` and returns the level it asks for: Ctrl+0 100,
// Ctrl+Plus or Ctrl+Equals one level up, Ctrl+Minus one level down (held at the ends). None when
// no zoom key was pressed.
[[nodiscard]] std::optional<std::uint16_t> zoom_shortcut_level(widgets::FrameInput& in, std::uint16_t current);

// The program's zoom factor: window units per point, the interface size times the desktop's scale
// (1.0 until set). UI thread.
[[nodiscard]] float zoom_factor();
// The interface size alone (1.0 at 100 %), which the zoom keys and the setting move.
[[nodiscard]] float interface_factor();
// The desktop's scale (desktop_scale.h), held within 0.5..4; 1.0 until set.
void set_desktop_scale(float scale);
// An interface factor set as it is (VORQ_ZOOM), held within 0.5..4.
void set_zoom_factor(float factor);
// The interface size the user chose, moved onto its nearest level.
void set_zoom_level(double percent);
// The zoom keys of one window's frame: a key moves the factor one level from its nearest level
// (a factor between levels stays until a key is pressed). True when the factor changed. The shell
// calls it for every window before its frame, so the keys work in dialogs as in the main window.
bool snap_zoom_keys(widgets::FrameInput& in);
// Counts the zoom's changes, so that a window notices one it has not yet followed.
[[nodiscard]] std::uint64_t zoom_generation();

[[nodiscard]] inline float points_to_pixels(float points) { return points * zoom_factor(); }

}  // namespace window
