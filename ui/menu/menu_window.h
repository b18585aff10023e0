#pragma once
// The window of one open menu level: a popup window of its own (override-redirect, it takes no
// focus; keys reach the popup through the window that opened it). Its owner refreshes the shared
// record every frame; the window paints the rows from it, follows the pointer over them, records
// a node for each row (a menu item, or a list option in a drop-down list) and hands back what was
// chosen. On the first level the pointer opens a submenu row at once and closes the open submenu
// after resting 0.35 s on a command row; the owner shows the submenu as a level of its own. A
// window whose owner did not refresh the record since its last frame closes itself. UI thread.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/menu/menu_layout.h"
#include "ui/menu/menu_row.h"
#include "ui/widgets/frame_input.h"

namespace chrome {

// context: the Edit and Copy menus; list: drop-down lists; main: the menu bar's menus and the main
// window's context menus, which step to the neighbouring menu on Left and Right.
enum class PopupMode : std::uint8_t { context = 1, list = 2, main = 3 };

// How long the pointer rests on a first-level command row before the open submenu closes.
inline constexpr double kSubmenuCloseSeconds = 0.35;

// What the owner and the level's window share.
struct LevelLink {
  // Written by the owner in each of its frames.
  std::vector<MenuRow> rows;
  std::string key;  // the popup's key text, part of the rows' ids
  PopupMode mode = PopupMode::context;
  unsigned depth = 0;                // 0 the first level, 1 its submenu
  std::optional<std::uint32_t> hot;  // the keyboard highlight
  std::optional<std::uint32_t> open_row;  // first level: the row whose submenu is open
  bool right_to_left = false;
  bool refreshed = false;  // the owner drew the popup since the window's last frame
  std::uint64_t window = 0;
  // Written by the level's window.
  std::optional<std::size_t> chosen;
  std::optional<std::uint32_t> pointer_row;  // the pointer moved onto this row
  std::optional<std::uint32_t> open_request;  // first level: a submenu row to open
  bool close_submenu = false;                 // first level: the pointer rested on a command row
  bool focused = false;                      // the level's window had the keyboard focus
  std::vector<widgets::Key> keys;            // pressed while it had it
};

// The level's window title, one per depth.
[[nodiscard]] std::string level_title(unsigned depth);
// Opens the window of level `link->depth` at `at` (screen pixels), `pixels` large; its id, 0 when
// it can't.
std::uint64_t open_level_window(const std::shared_ptr<LevelLink>& link, Point at, LevelSize pixels);
// The usable area (without panels) of the monitor nearest to the point, in screen pixels; none
// when the display can't tell.
[[nodiscard]] std::optional<Area> work_area_at(Point p);

}  // namespace chrome
