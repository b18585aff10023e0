#pragma once
// The command a choice in a tree node's context menu stands for: its kind, with the node's queue
// position or category as the payload. Pure.
#include "app/actions/action.h"
#include "windows/categories/node_menus.h"

namespace categories {

[[nodiscard]] app::Action node_action(NodeCommand command, const MenuNode& node);

}  // namespace categories
