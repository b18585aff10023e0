#pragma once
// What a choice in a tree node's context menu does to the App. UI thread.
#include "app/app.h"
#include "windows/categories/node_menus.h"

namespace categories {

void run_node_command(app::App& app, NodeCommand command, const MenuNode& node);

}  // namespace categories
