#pragma once
// The drop target's numbers: its title and size, where it first stands, when a move counts, how a
// place is stored and how it follows a change of the interface zoom. Pure.
#include <optional>
#include <string_view>

#include "settings/settings.h"

namespace droptarget {

struct PointF {  // points on the screen
  float x = 0, y = 0;
  bool operator==(const PointF&) const = default;
};

struct OuterRect {  // the main window's, or a monitor's work area, in points
  float left = 0, top = 0, right = 0, bottom = 0;
};

inline constexpr std::string_view kTitle = "Zaro Download drop target";
inline constexpr std::string_view kTooltip = "Drag links here to download them";
inline constexpr float kSide = 56.0f;      // the window's inner width and height
inline constexpr float kIconSide = 40.0f;  // the icon's square, centred

// The saved place; else 90 points in from the main window's top right corner; else (200, 200).
[[nodiscard]] PointF first_position(const std::optional<settings::DropTargetPosition>& saved,
                                    const std::optional<OuterRect>& main_window);

// The place moved the least so that the whole window (kSide square) lies on the monitor's work
// area `work`: a place saved on a monitor that is gone, or on a larger screen, would open the
// window where nobody sees it. On a work area narrower or lower than the window, its left or top
// edge.
[[nodiscard]] PointF kept_on_monitor(PointF place, const OuterRect& work);

// Strictly more than half a point from the last place: a move to report.
[[nodiscard]] bool moved_beyond(PointF from, PointF to);

// The stored form of a place: each coordinate rounded (halves away from zero) and held to the
// 32-bit range; one that is not a number becomes 0.
[[nodiscard]] settings::DropTargetPosition stored_position(PointF place);

// A place in points after the zoom went from `old_zoom` to `new_zoom`: the same spot on the
// screen, rounded to whole points.
[[nodiscard]] PointF rezoomed(PointF place, float old_zoom, float new_zoom);

}  // namespace droptarget
