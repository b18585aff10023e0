#pragma once
// The main window's menu bar: five titles in a strip 20 points tall (right to left in a
// right-to-left UI), drawn through our text painter, a node for the bar and one per title (a menu
// bar item that opens a menu), and what the pointer or the driver did to them. The bar opens
// nothing itself: its owner keeps whether a menu is open and which, and shows that menu. UI
// thread, inside the main window's frame; positions in points.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ui/menu/menu_layout.h"

namespace chrome {

inline constexpr float kMenubarHeight = 20.0f;
// A menu opens one point above the bar's bottom edge.
inline constexpr float kMenubarMenuTop = 19.0f;

struct MenubarTitle {
  std::string label;  // translated, with its access-key mark
  float x = 0;        // the cell's left edge from the bar's left edge, before mirroring
  float width = 0;
  float text_x = 0;  // the label's left edge
  bool operator==(const MenubarTitle&) const = default;
};

// Titles in English are laid out as designed (cells 42, 32, 73, 39 and 39 wide, labels 7 into
// them); once one is translated each cell is its label's width (marks removed) + 14, the label 7
// into it. Pure.
[[nodiscard]] std::vector<MenubarTitle> menubar_layout(std::span<const std::string_view> english,
                                                       std::span<const std::string> translated,
                                                       const LabelWidths& widths);
// The five titles translated in the context "menubar" and laid out in the menu font.
[[nodiscard]] std::vector<MenubarTitle> menubar_titles();


struct MenubarOutcome {
  enum class Kind : std::uint8_t { press = 0, hover = 1, none = 255 };
  Kind kind = Kind::none;
  bool released = false;  // a pointer button was released in this frame
  std::size_t index = 0;
  bool operator==(const MenubarOutcome&) const = default;
};

// Draws the bar at (x, y), `width` wide. `open` and `index`: the owner's open menu at the start of
// the frame. A click (or the driver's press or expand) on a title answers press; while a menu is
// open, the pointer over another title answers hover; the driver's collapse on the open title
// answers press with released.
MenubarOutcome menubar(float x, float y, float width, bool open, std::size_t index);
// Whether (px, py) lies on a title cell of the bar drawn at (x, y), `width` wide.
[[nodiscard]] bool menubar_title_at(float x, float y, float width, float px, float py);

}  // namespace chrome
