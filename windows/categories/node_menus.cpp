#include "windows/categories/node_menus.h"

namespace categories {
namespace {

using settings::View;

NodeMenuEntry separator() { return {}; }

}  // namespace

std::optional<settings::Category> node_category(const MenuNode& node) {
  if (!node.view || node.view->kind == View::Kind::queue || node.view->kind == View::Kind::all) return std::nullopt;
  return node.view->category;
}

std::vector<NodeMenuEntry> node_menu(const MenuNode& node) {
  using C = NodeCommand;
  const bool queues_root = !node.view;
  if (queues_root || node.view->kind == View::Kind::queue) {
    const bool queue = !queues_root;
    const bool running = queue && node.queue_running;
    // The two default queues stay, and a running queue is stopped before it can go.
    const bool deletable = queue && node.view->queue >= 2 && !running;
    return {{"Start now", C::start_queue, queue && !running},
            {"Stop", C::stop_queue, running},
            separator(),
            {"Edit queue", C::edit_queue, queue},
            {"Schedule", C::schedule_queue, queue},
            separator(),
            {"Delete", C::delete_queue, deletable},
            separator(),
            {"Create new queue", C::new_queue, true}};
  }
  const std::optional<settings::Category> category = node_category(node);
  const bool deletable = category && *category != settings::Category(settings::BuiltinCategory::general) &&
                         *category != settings::Category(settings::BuiltinCategory::torrents);
  return {{"Browse", C::browse, category.has_value()},
          {"Properties", C::category_properties, category.has_value()},
          separator(),
          {"Add category", C::add_category, true},
          {"Delete", C::delete_category, deletable}};
}

}  // namespace categories
