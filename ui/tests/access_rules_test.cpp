// The rules the accessibility objects share: a node's states and named actions, how a table's nodes
// changed between two frames, and text offsets counted in characters with ICU's word and sentence
// breaks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/access/node_states.h"
#include "ui/access/text_units.h"

namespace {

using a11y::NodeState;
using widgets::action_bit;
using widgets::Node;
using widgets::NodeAction;
using widgets::NodeRole;

// Joins the states into one mask. The tests compare whole masks, so a state too many fails as
// surely as a missing one.
a11y::NodeStates bits(std::initializer_list<NodeState> states) {
  a11y::NodeStates out = 0;
  for (NodeState s : states) out |= a11y::state_bit(s);
  return out;
}

// Fields not given here keep Node's defaults, so a case sets only what it is about.
Node node(NodeRole role, std::uint8_t actions = 0) {
  Node n;
  n.role = role;
  n.actions = actions;
  return n;
}

// Each case pairs a node with its complete set of states.
TEST(AccessNodeStates, EachNodeValueBecomesItsState) {
  struct Case {
    const char* name;
    Node node;
    a11y::NodeStates want;
  };
  Node checked = node(NodeRole::check_box, action_bit(NodeAction::press));
  checked.checked = true;
  checked.focused = true;
  // Losing `enabled` takes away focusable too, while the default mark stays.
  Node disabled = node(NodeRole::button, 0);
  disabled.enabled = false;
  disabled.is_default = true;
  // A value of false differs from one never set: this row is selectable and expandable without
  // being selected or expanded, whereas the plain button gets none of these states. Its context
  // menu action adds no has_popup either.
  Node row = node(NodeRole::tree_row, action_bit(NodeAction::expand) | action_bit(NodeAction::context_menu));
  row.selected = false;
  row.expanded = false;
  // has_popup comes from the node's own field, and the open menu reports both expandable and
  // expanded.
  Node menu = node(NodeRole::menubar_item, action_bit(NodeAction::press));
  menu.has_popup = true;
  menu.expanded = true;
  const Case cases[] = {
      {"a pressable button", node(NodeRole::button, action_bit(NodeAction::press)),
       bits({NodeState::enabled, NodeState::focusable})},
      {"a focused checked check box", checked,
       bits({NodeState::enabled, NodeState::focusable, NodeState::focused, NodeState::checkable, NodeState::checked})},
      {"a disabled default button takes no focus", disabled, bits({NodeState::is_default})},
      {"a closed unselected tree row", row,
       bits({NodeState::enabled, NodeState::focusable, NodeState::selectable, NodeState::expandable})},
      {"an open menu", menu,
       bits({NodeState::enabled, NodeState::focusable, NodeState::expandable, NodeState::expanded,
             NodeState::has_popup})},
      {"an edit box that takes a value", node(NodeRole::edit, action_bit(NodeAction::set_value)),
       bits({NodeState::enabled, NodeState::focusable, NodeState::editable})},
      {"a text is not focusable", node(NodeRole::text), bits({NodeState::enabled})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(a11y::states_of(c.node), c.want);
  }
}

// The names come in a fixed order, whatever order the bits were joined in.
TEST(AccessNodeStates, ActionsAreNamedInTheirOrderAndValuesAreNotActions) {
  using A = a11y::NamedAction;
  EXPECT_EQ(a11y::named_actions(node(NodeRole::button, action_bit(NodeAction::press))),
            (std::vector<A>{{"click", NodeAction::press}}));
  // context_menu is given first but "collapse" is expected first, and scroll_into_view gets no
  // name at all.
  EXPECT_EQ(a11y::named_actions(node(NodeRole::tree_row, action_bit(NodeAction::context_menu) |
                                                              action_bit(NodeAction::collapse) |
                                                              action_bit(NodeAction::scroll_into_view))),
            (std::vector<A>{{"collapse", NodeAction::collapse}, {"menu", NodeAction::context_menu}}));
  // Setting a value is not a named action, so an edit box with nothing else has an empty list.
  EXPECT_TRUE(a11y::named_actions(node(NodeRole::edit, action_bit(NodeAction::set_value))).empty());
}

// The nodes differ in nothing but their ids, so a match can rest on the id alone.
std::vector<Node> table(std::initializer_list<widgets::NodeId> ids) {
  std::vector<Node> out;
  for (const widgets::NodeId id : ids) {
    Node n;
    n.id = id;
    out.push_back(n);
  }
  return out;
}

// `removed` holds places in the old table and `added` places in the new one; `kept` pairs the old
// place with the new.
TEST(AccessTableChanges, NodesAreMatchedByIdInOrder) {
  struct Case {
    const char* name;
    std::vector<Node> before, after;
    std::vector<std::size_t> removed, added;
    std::vector<std::pair<std::size_t, std::size_t>> kept;
  };
  // Removals run from the last place down, so taking one out doesn't shift those still to go: {1,
  // 2, 3, 4} to {1, 3} removes place 3, then 1. Additions run upwards. Kept pairs rise on both
  // sides, so in {1, 2, 3} to {2, 3, 1} nodes 2 and 3 are kept, and node 1 is removed at 0 and
  // added at 2.
  const Case cases[] = {
      {"unchanged", table({1, 2, 3}), table({1, 2, 3}), {}, {}, {{0, 0}, {1, 1}, {2, 2}}},
      {"one added in the middle", table({1, 3}), table({1, 2, 3}), {}, {1}, {{0, 0}, {1, 2}}},
      {"two removed, last first", table({1, 2, 3, 4}), table({1, 3}), {3, 1}, {}, {{0, 0}, {2, 1}}},
      {"a node moved to the end counts as removed and added", table({1, 2, 3}), table({2, 3, 1}), {0}, {2},
       {{1, 0}, {2, 1}}},
      {"all new", table({1, 2}), table({5}), {1, 0}, {0}, {}},
      {"from nothing", {}, table({7, 8}), {}, {0, 1}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const a11y::TableChanges got = a11y::table_changes(c.before, c.after);
    EXPECT_EQ(got.removed, c.removed);
    EXPECT_EQ(got.added, c.added);
    EXPECT_EQ(got.kept, c.kept);
  }
}

// The text has 9 characters but 14 bytes in UTF-8, so an offset counted in bytes would give other
// results here.
TEST(AccessText, OffsetsCountCharacters) {
  const std::string text = "Zürich 東京";
  EXPECT_EQ(a11y::character_count(text), 9);
  // An end of -1 means the end of the text.
  EXPECT_EQ(a11y::character_range(text, 0, -1), text);
  // The end is exclusive: 1 to 3 takes characters 1 and 2.
  EXPECT_EQ(a11y::character_range(text, 1, 3), "ür");
  // An end past the text is cut to its length, but a reversed range or a negative start gives an
  // empty string.
  EXPECT_EQ(a11y::character_range(text, 7, 99), "東京");
  EXPECT_EQ(a11y::character_range(text, 5, 2), "");
  EXPECT_EQ(a11y::character_range(text, -3, 2), "");
  EXPECT_EQ(a11y::remove_characters(text, 1, 2), "Zrich 東京");
  EXPECT_EQ(a11y::insert_characters(text, 7, "北"), "Zürich 北東京");
  // An offset past the end appends.
  EXPECT_EQ(a11y::insert_characters(text, 99, "!"), "Zürich 東京!");
}

// The wanted ranges are half-open and counted in characters: "ñ" takes two bytes, yet its range is
// {1, 2}.
TEST(AccessText, UnitsFollowTheBreakRules) {
  using a11y::TextUnit;
  using a11y::UnitRange;
  struct Case {
    const char* name;
    std::string text;
    int offset;
    TextUnit unit;
    UnitRange want;
  };
  // A unit includes what separates it from the next. Offset 6 lies in "all", characters 5 to 7,
  // and the space at 8 makes the range {5, 9}. In the same way "Done. " fills 0 to 5, so the next
  // sentence starts at 6, and a line keeps its break. The last unit stops at the text's end, also
  // for offset 40 in a text of 8 characters.
  const Case cases[] = {
      {"a character", "añb", 1, TextUnit::character, {1, 2}},
      {"a word with the space after it", "Save all files", 6, TextUnit::word, {5, 9}},
      {"the last word", "Save all files", 13, TextUnit::word, {9, 14}},
      {"an offset past the end gives the last unit", "Save all", 40, TextUnit::word, {5, 8}},
      {"a sentence", "Done. Next one.", 8, TextUnit::sentence, {6, 15}},
      {"a line with its break", "one\ntwo\n", 2, TextUnit::line, {0, 4}},
      {"the second line", "one\ntwo", 5, TextUnit::line, {4, 7}},
      {"an empty text", "", 0, TextUnit::word, {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // An empty text must give {0, 0}, not a failure.
    EXPECT_EQ(a11y::unit_at(c.text, c.offset, c.unit), c.want);
  }
}

}  // namespace
