#pragma once
// The context menu of a categories tree node: the queue menu of a queue and of the Queues root,
// the category menu of the list views and their categories; which entries are enabled follows
// the node (a queue's running state, the default queues, the Torrents category). Pure.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "settings/settings.h"

namespace categories {

enum class NodeCommand : std::uint8_t {
  browse,
  category_properties,
  add_category,
  delete_category,
  start_queue,
  stop_queue,
  edit_queue,
  schedule_queue,
  delete_queue,
  new_queue,
};

struct NodeMenuEntry {
  std::string_view menu_text;          // English, a menu's text; "" for a separator
  std::optional<NodeCommand> command;  // none for a separator
  bool enabled = false;
  bool operator==(const NodeMenuEntry&) const = default;
};

// The node the menu opened on: its view (none for the Queues root) and, for a queue, whether it runs.
struct MenuNode {
  std::optional<settings::View> view;
  bool queue_running = false;
  bool operator==(const MenuNode&) const = default;
};

[[nodiscard]] std::vector<NodeMenuEntry> node_menu(const MenuNode& node);

// The category of one category's node; none for the roots and queues.
[[nodiscard]] std::optional<settings::Category> node_category(const MenuNode& node);

}  // namespace categories
