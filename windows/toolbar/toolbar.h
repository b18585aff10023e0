#pragma once
// The toolbar band under the menu bar: eleven buttons, each a 32-point picture above its caption,
// laid edge to edge from the leading side and fitted to the band's width (toolbar_fit.h); a cut
// caption shows the whole one as its tooltip. "Add Torrent", "Start Queue" and "Stop Queue" have a
// drop-down part at their trailing side. Each button records its node (role button, its caption as
// name; the drop-down part a node of its own with has_popup), which the driver presses. Positions
// are in points from the window's top left corner; x is mirrored in the innermost mirror span.
// UI thread, inside the main window's frame.
#include <cstdint>
#include <span>
#include <string_view>

namespace chrome {

struct ToolbarButton {
  std::string_view caption{};  // English; translated in the context "toolbar"
  std::uint8_t slot = 0;       // 0 "Add URL" ... 10 "Stop Queue": its picture and whether it is split
  bool enabled = true;
};

struct ToolbarOutcome {
  enum class Kind : std::uint8_t { none = 0, clicked = 1, drop_down = 2 };
  Kind kind = Kind::none;
  std::uint8_t index = 0;
  // Where a drop-down opens, points: the button's leading edge on screen, 85 below the origin.
  float x = 0, y = 0;
  bool operator==(const ToolbarOutcome&) const = default;
};

// The band occupies y + 20 to y + 90 under the menu bar that starts at (x, y); `width` is the
// window's. A disabled button gives no click; its drop-down part still opens.
ToolbarOutcome toolbar(float x, float y, float width, std::span<const ToolbarButton> buttons);

// The author id of a button's node ("tb0" ... "tb10") and of a split button's drop-down part
// ("tb1-menu").
[[nodiscard]] std::string toolbar_node_id(std::uint8_t index, bool drop_down);

}  // namespace chrome
