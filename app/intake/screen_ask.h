#pragma once
// A screen the main window opens from its own state, asked for by a screen request: a menu of the
// menu bar, the download list's context menu, the drop target's menu, a zoom, a simulated loss of
// the renderer, minimising, a theme or a theme file to add. The App only records it; the main
// frame takes the asks at the start of its next frame and opens the screen with the window's own code.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

namespace app {

struct ScreenAsk {
  enum class Kind : std::uint8_t { menubar_menu, row_menu, drop_target_menu, zoom, renderer_lost, minimise, theme, theme_file };
  Kind kind = Kind::menubar_menu;
  std::size_t menu = 0;       // menubar_menu: the menu's index, 0 for the first
  std::string submenu;      // menubar_menu: "theme", "draw" or "size"; row_menu: "torrent"; else empty
  std::uint64_t id = 0;       // row_menu: the download the menu is for
  float x = 0, y = 0;         // row_menu: the menu's place in the window, in points
  float zoom = 1;             // zoom: pixels per point, from 0.5 to 4
  std::string theme;        // theme: the theme's name
  std::filesystem::path file;  // theme_file: the file to add to the themes
  bool operator==(const ScreenAsk&) const = default;
};

}  // namespace app
