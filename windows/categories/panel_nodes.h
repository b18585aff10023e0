#pragma once
// The categories tree's nodes as the main window builds them every frame: All Downloads,
// Unfinished and Finished, each with one child per category while its branch is expanded, and
// Queues with one child per queue; each with its icon, emblem, count, the view it stands for and
// the branch flag it toggles. Pure over the list, the queues and the category list given.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "settings/settings.h"
#include "store/list_records.h"
#include "windows/categories/tree_rows.h"

namespace app {
struct App;
}

namespace categories {

struct PanelNode {
  chrome::CategoryTreeRow row;
  std::optional<settings::View> view;  // none for the Queues root
  std::uint8_t slot = 0;               // 1 to 4: the root's branch flag; 0 for children
};

struct NodeSource {
  std::span<const store::Item* const> items;
  // The list's size and its finished downloads when known already (then `items` may be empty).
  std::optional<std::pair<std::size_t, std::size_t>> counts{};
  std::span<const store::Queue> queues;
  std::span<const settings::Category> categories;  // the category list, General left out
  std::array<bool, 4> branches{};                  // All, Unfinished, Finished, Queues expanded
  settings::View current{};
};

[[nodiscard]] std::vector<PanelNode> panel_nodes(const NodeSource& source);
// The same over the App's list, queues, branch flags and view, with the model's category list.
[[nodiscard]] std::vector<PanelNode> panel_nodes(const app::App& app);

// The rows alone, for the tree.
[[nodiscard]] std::vector<chrome::CategoryTreeRow> tree_rows(std::span<const PanelNode> nodes);

// The icon of a category's row: its theme icon and built-in fallback.
[[nodiscard]] chrome::RowIcon category_icon(const settings::Category& category);

}  // namespace categories
