#pragma once
// Nodes and windows of the node table as JSON, the test driver's wire form.
#include <nlohmann/json.hpp>

#include "ui/widgets/node_table.h"
#include "ui/widgets/node_windows.h"

namespace widgets {

void to_json(nlohmann::json& out, const Node& node);
void from_json(const nlohmann::json& in, Node& node);
void to_json(nlohmann::json& out, const NodeWindowEntry& window);
void from_json(const nlohmann::json& in, NodeWindowEntry& window);

}  // namespace widgets
