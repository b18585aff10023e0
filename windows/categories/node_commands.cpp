#include "windows/categories/node_commands.h"

#include "app/jobs/jobs.h"
#include "core/log.h"

namespace categories {
namespace {

logging::Logger& logger() {
  static logging::Logger log = logging::get("zarodownload::app");
  return log;
}

}  // namespace

void run_node_command(app::App& app, NodeCommand command, const MenuNode& node) {
  const std::size_t queue = node.view ? static_cast<std::size_t>(node.view->queue) : 0;
  switch (command) {
    case NodeCommand::start_queue: app::start_queue(app, queue); return;
    case NodeCommand::stop_queue: app::stop_queue(app, queue); return;
    default: break;
  }
  logger().info("categories menu: command {} has no handler yet", static_cast<int>(command));
}

}  // namespace categories
