/*
 * Decides which of two fixed menus a tree node gets and which of its entries are enabled, working
 * only from the node's view and running flag.
 */
#include "windows/categories/node_menus.h"

namespace categories {
namespace {

using settings::View;

NodeMenuEntry separator() { return {}; }

}  // namespace

// The unfinished and finished kinds pass this test for a root and its children alike, so the
// answer is then whatever category the view holds; panel_nodes sets one for the children alone.
std::optional<settings::Category> node_category(const MenuNode& node) {
  if (!node.view || node.view->kind == View::Kind::queue || node.view->kind == View::Kind::all) return std::nullopt;
  return node.view->category;
}

std::vector<NodeMenuEntry> node_menu(const MenuNode& node) {
  using C = NodeCommand;
  // Must be tested first: the || below then never reads the kind of an absent view.
  const bool queues_root = !node.view;
  if (queues_root || node.view->kind == View::Kind::queue) {
    const bool queue = !queues_root;
    const bool running = queue && node.queue_running;
    // The two default queues stay, and a running queue is stopped before it can go.
    const bool deletable = queue && node.view->queue >= 2 && !running;
    // Queue 2 when idle has Start now and Delete enabled and Stop disabled; once it runs, all
    // three flip.
    return {{.menu_text = "Start now", .command = C::start_queue, .enabled = queue && !running},
            {.menu_text = "Stop", .command = C::stop_queue, .enabled = running},
            separator(),
            {.menu_text = "Edit queue", .command = C::edit_queue, .enabled = queue},
            {.menu_text = "Schedule", .command = C::schedule_queue, .enabled = queue},
            separator(),
            {.menu_text = "Delete", .command = C::delete_queue, .enabled = deletable},
            separator(),
            {.menu_text = "Create new queue", .command = C::new_queue, .enabled = true}};
  }
  const std::optional<settings::Category> category = node_category(node);
  // A node without a category stops at the first test, so the empty optional is never dereferenced
  // and Delete stays disabled.
  const bool deletable = category && *category != settings::Category(settings::BuiltinCategory::general) &&
                         *category != settings::Category(settings::BuiltinCategory::torrents);
  return {{.menu_text = "Browse", .command = C::browse, .enabled = category.has_value()},
          {.menu_text = "Properties", .command = C::category_properties, .enabled = category.has_value()},
          separator(),
          {.menu_text = "Add category", .command = C::add_category, .enabled = true},
          {.menu_text = "Delete", .command = C::delete_category, .enabled = deletable}};
}

}  // namespace categories
