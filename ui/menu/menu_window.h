#pragma once
// The window of one open menu level: a popup window of its own (override-redirect, it takes no
// focus; keys reach the popup through the window that opened it). Its owner refreshes the shared
// record every frame; the window paints the rows from it, follows the pointer over them, records
// a node for each row (a menu item, or a list option in a drop-down list) and hands back what was
// chosen. A window whose owner did not refresh the record since its last frame closes itself.
// UI thread.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/menu/menu_layout.h"
#include "ui/menu/menu_row.h"
#include "ui/widgets/frame_input.h"

namespace chrome {

enum class PopupMode : std::uint8_t { context = 1, list = 2 };

// What the owner and the level's window share.
struct LevelLink {
  // Written by the owner in each of its frames.
  std::vector<MenuRow> rows;
  std::string key;  // the popup's key text, part of the rows' ids
  PopupMode mode = PopupMode::context;
  std::optional<std::uint32_t> hot;  // the keyboard highlight
  bool right_to_left = false;
  bool refreshed = false;  // the owner drew the popup since the window's last frame
  std::uint64_t window = 0;
  // Written by the level's window.
  std::optional<std::size_t> chosen;
  std::optional<std::uint32_t> pointer_row;  // the pointer moved onto this row
  bool focused = false;                      // the level's window had the keyboard focus
  std::vector<widgets::Key> keys;            // pressed while it had it
};

// The level's window title, one per depth.
[[nodiscard]] std::string level_title(unsigned depth);
// Opens the window for `link` at `at` (screen pixels), `pixels` large; its id, 0 when it can't.
std::uint64_t open_level_window(const std::shared_ptr<LevelLink>& link, Point at, LevelSize pixels);
// The usable area (without panels) of the monitor nearest to the point, in screen pixels; none
// when the display can't tell.
[[nodiscard]] std::optional<Area> work_area_at(Point p);

}  // namespace chrome
