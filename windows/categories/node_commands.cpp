/*
 * Builds the app::Action for a chosen context menu entry: the switch picks the kind, and two local
 * helpers add the category or queue position read from the node, while adding a category or queue
 * needs the kind alone.
 */
#include "windows/categories/node_commands.h"

namespace categories {

app::Action node_action(NodeCommand command, const MenuNode& node) {
  using K = app::ActionKind;
  app::Action action;
  const auto with_category = [&](K kind) {
    action.kind = kind;
    // Only enabled rows can be chosen, and those have a category; General stands in otherwise.
    action.category = node_category(node).value_or(settings::BuiltinCategory::general);
  };
  // The Queues root has no view and falls back to position 0, which is also the first queue's
  // position; node_menu keeps the entries that use it disabled there.
  const auto with_queue = [&](K kind) {
    action.kind = kind;
    action.position = node.view ? node.view->queue : 0;
  };
  switch (command) {
    case NodeCommand::browse: with_category(K::Browse); break;
    case NodeCommand::category_properties: with_category(K::CategoryProps); break;
    case NodeCommand::add_category: action.kind = K::AddCategory; break;
    case NodeCommand::delete_category: with_category(K::DeleteCategory); break;
    case NodeCommand::start_queue: with_queue(K::StartQueue); break;
    case NodeCommand::stop_queue: with_queue(K::StopQueue); break;
    case NodeCommand::edit_queue: with_queue(K::EditQueue); break;
    case NodeCommand::schedule_queue: with_queue(K::ScheduleQueue); break;
    case NodeCommand::delete_queue: with_queue(K::DeleteQueue); break;
    case NodeCommand::new_queue: action.kind = K::NewQueue; break;
  }
  return action;
}

}  // namespace categories
