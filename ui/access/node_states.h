#pragma once
// What an assistive tool is told about one node besides its role and name: its states, the actions
// it offers by name, and how a table's nodes changed between two published frames. Pure rules over
// the node table, so the accessibility objects and the tests share them. Any thread.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "ui/widgets/node_table.h"

namespace a11y {

enum class NodeState : std::uint8_t {
  enabled,    // also "sensitive"
  focusable,
  focused,
  checkable,
  checked,
  indeterminate,  // a check box partly ticked: neither checked nor not
  selectable,
  selected,
  expandable,
  expanded,
  is_default,
  editable,
  has_popup,
};
inline constexpr std::size_t kNodeStates = std::size_t(NodeState::has_popup) + 1;

using NodeStates = std::uint16_t;  // one bit per NodeState
[[nodiscard]] constexpr NodeStates state_bit(NodeState s) { return NodeStates(1u << unsigned(s)); }
[[nodiscard]] constexpr bool has_state(NodeStates states, NodeState s) { return (states & state_bit(s)) != 0; }

[[nodiscard]] NodeStates states_of(const widgets::Node& node);

// The actions a node offers an assistive tool as actions of its own, in the order it lists them:
// press as "click", expand, collapse and the context menu as "menu". Setting a value goes through
// the node's text and scrolling into view through its place on the screen, not through these.
struct NamedAction {
  std::string_view name;
  widgets::NodeAction action;
  bool operator==(const NamedAction&) const = default;
};
[[nodiscard]] std::vector<NamedAction> named_actions(const widgets::Node& node);

// Whether the node's value is shown to assistive tools as text (edit boxes, combo boxes, spin
// boxes), which they may also set.
[[nodiscard]] bool has_text_value(widgets::NodeRole role);

// How the nodes of a table changed from `before` to `after`, matched by id. A node kept keeps its
// place relative to the other kept nodes; one that moved past another counts as removed and added.
struct TableChanges {
  std::vector<std::size_t> removed;  // places in `before`, last first
  std::vector<std::size_t> added;    // places in `after`, first first
  std::vector<std::pair<std::size_t, std::size_t>> kept;  // (place in `before`, place in `after`)
};
[[nodiscard]] TableChanges table_changes(const std::vector<widgets::Node>& before,
                                         const std::vector<widgets::Node>& after);

}  // namespace a11y
