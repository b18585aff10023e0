#pragma once
// The Options window's page tabs: two rows of six, row A (General, File types, Save to, Downloads,
// Connection, Remote) and row B (Proxy / Socks, Sites Logins, Accounts, Sounds, Regional,
// Archives). The row of the shown page stands in front, joined to the page frame; the other row
// stands behind it. Ctrl+Tab and Ctrl+PageDown go to the next page in that order, Ctrl+Shift+Tab and
// Ctrl+PageUp to the previous one, wrapping round. UI thread, inside the Options window.
#include <array>
#include <cstddef>
#include <optional>

#include "ui/dialog/dialog_runner.h"

namespace options {

// The pages in the order of the rows (row A, then row B). Pure data.
inline constexpr std::array<std::size_t, 12> kTabOrder{0, 1, 2, 3, 4, 11, 5, 6, 7, 8, 9, 10};

// The page `steps` places on from `page` in the rows' order, wrapping round. Pure.
[[nodiscard]] std::size_t page_after(std::size_t page, int steps);

// Draws the tabs and the page frame from (6, 45) to (421, 468); the page chosen in this frame. A
// focus on a control of the page the keys leave goes to the tab of the page they show.
std::optional<std::size_t> page_tabs(dialog::BodyContext& b, std::size_t shown);

}  // namespace options
