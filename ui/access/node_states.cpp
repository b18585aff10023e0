#include "ui/access/node_states.h"

#include <algorithm>
#include <unordered_map>

namespace a11y {

namespace {

using widgets::NodeAction;
using widgets::NodeRole;

bool takes_focus(const widgets::Node& node) {
  switch (node.role) {
    case NodeRole::text: case NodeRole::other: return false;
    default: return node.actions != 0 || node.focused;
  }
}

}  // namespace

NodeStates states_of(const widgets::Node& node) {
  NodeStates out = 0;
  const auto set = [&](NodeState s, bool on = true) {
    if (on) out |= state_bit(s);
  };
  set(NodeState::enabled, node.enabled);
  set(NodeState::focusable, node.enabled && takes_focus(node));
  set(NodeState::focused, node.focused);
  set(NodeState::checkable, node.checked.has_value());
  set(NodeState::checked, node.checked.value_or(false) && !node.mixed);
  set(NodeState::indeterminate, node.checked.has_value() && node.mixed);
  set(NodeState::selectable, node.selected.has_value());
  set(NodeState::selected, node.selected.value_or(false));
  set(NodeState::expandable, node.expanded.has_value());
  set(NodeState::expanded, node.expanded.value_or(false));
  set(NodeState::is_default, node.is_default);
  set(NodeState::editable, node.enabled && has_text_value(node.role) &&
                               (node.actions & widgets::action_bit(NodeAction::set_value)) != 0);
  set(NodeState::has_popup, node.has_popup);
  return out;
}

std::vector<NamedAction> named_actions(const widgets::Node& node) {
  static constexpr NamedAction kActions[] = {{"click", NodeAction::press},
                                             {"expand", NodeAction::expand},
                                             {"collapse", NodeAction::collapse},
                                             {"menu", NodeAction::context_menu}};
  std::vector<NamedAction> out;
  for (const NamedAction& a : kActions)
    if ((node.actions & widgets::action_bit(a.action)) != 0) out.push_back(a);
  return out;
}

bool has_text_value(NodeRole role) {
  return role == NodeRole::edit || role == NodeRole::combo_box || role == NodeRole::spin_box;
}

TableChanges table_changes(const std::vector<widgets::Node>& before, const std::vector<widgets::Node>& after) {
  std::unordered_map<widgets::NodeId, std::size_t> place_before;
  for (std::size_t i = 0; i < before.size(); ++i) place_before.emplace(before[i].id, i);
  TableChanges out;
  std::vector<bool> kept_before(before.size(), false);
  std::size_t next = 0;  // kept nodes come from `before` in order
  for (std::size_t i = 0; i < after.size(); ++i) {
    const auto at = place_before.find(after[i].id);
    if (at != place_before.end() && at->second >= next && !kept_before[at->second]) {
      kept_before[at->second] = true;
      out.kept.emplace_back(at->second, i);
      next = at->second + 1;
    } else {
      out.added.push_back(i);
    }
  }
  for (std::size_t i = before.size(); i-- > 0;)
    if (!kept_before[i]) out.removed.push_back(i);
  return out;
}

}  // namespace a11y
