#pragma once
// The node table: what every control of a window drew in its last frame (role, accessible name,
// rectangle, state, value, shown text), for tests and assistive tools, and the action requests they
// send back (press, set value, expand, collapse, context menu), which the control reads in its next
// frame. The UI thread records into a table being built and publishes it at the frame's end; the
// published table and the request queue may be used from any thread.
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace widgets {

using NodeId = std::uint32_t;  // the toolkit's widget id

enum class NodeRole : std::uint8_t {
  button,
  check_box,
  radio_button,
  link,
  tab,
  edit,
  combo_box,
  list_option,
  tree_row,
  menu_item,
  menubar_item,
  table,
  spin_box,
  text,
  other,
  scroll_bar,
  tree,
  menu_bar,
  cell,  // a cell of a table's row, named by its text
  column_header,  // a table's column header, named by its caption; a press sorts by it
  image,  // a picture that tells something (a flag), named by what it shows
};
[[nodiscard]] std::string_view role_name(NodeRole role);
[[nodiscard]] std::optional<NodeRole> role_from_name(std::string_view name);

enum class NodeAction : std::uint8_t { press, set_value, expand, collapse, context_menu, scroll_into_view };
[[nodiscard]] std::string_view action_name(NodeAction action);
[[nodiscard]] std::optional<NodeAction> action_from_name(std::string_view name);

// Which actions a node offers, one bit per NodeAction.
[[nodiscard]] constexpr std::uint8_t action_bit(NodeAction action) { return std::uint8_t(1u << unsigned(action)); }

struct NodeRect {  // physical pixels from the window's top left corner
  float x = 0, y = 0, width = 0, height = 0;
  bool operator==(const NodeRect&) const = default;
};

struct NodeRange {  // the smallest and the largest number a spin box takes
  double minimum = 0, maximum = 0;
  bool operator==(const NodeRange&) const = default;
};

struct Node {
  NodeId id = 0;
  // The node it belongs to (a table's row, a row's cell, a tree's item); 0, or an id not in the
  // table, for the window itself.
  NodeId parent = 0;
  // The text that names the control for assistive tools (the label beside it), 0 for none: two
  // controls of the same caption are told apart by their labels.
  NodeId labelled_by = 0;
  NodeRole role = NodeRole::other;
  std::string name;       // the accessible name
  std::string author_id;  // a fixed id for tests and tools; "" for none
  std::string text;       // the text shown
  std::string value;      // an edit box's text, a combo box's choice
  NodeRect rect;
  bool enabled = true;
  bool focused = false;
  std::optional<bool> checked;   // check boxes and radio buttons
  bool mixed = false;            // a check box partly ticked (a folder with some of its files ticked)
  std::optional<bool> selected;  // rows
  std::optional<bool> expanded;  // tree rows, combo boxes, menus that open
  unsigned level = 0;            // tree depth from 1; 0 when not a tree row
  std::optional<unsigned> position, set_size;
  std::optional<NodeRange> range;  // a spin box's limits
  bool has_popup = false;  // opens a menu
  bool is_default = false;  // the dialog's default button (Enter presses it)
  bool describes_window = false;  // a text that says what the window asks or tells (a message, a question)
  std::uint8_t actions = 0;
  bool operator==(const Node&) const = default;
};

struct ActionRequest {
  NodeId id = 0;
  NodeAction action = NodeAction::press;
  std::string value;  // for set value
};

class NodeTable {
 public:
  // UI thread, in frame order. begin_frame makes the queued requests this frame's; end_frame
  // publishes the recorded nodes and drops the requests no control read.
  void begin_frame();
  // Records a node; a second node with the same id in one frame replaces the first.
  Node& record(Node node);
  // The node recorded this frame under `id`; nullptr when the control was not drawn (yet).
  [[nodiscard]] Node* recorded(NodeId id);
  // This frame's request of `action` for `id`: its value ("" for actions without one).
  [[nodiscard]] std::optional<std::string> request(NodeId id, NodeAction action) const;
  void end_frame();

  // Any thread.
  [[nodiscard]] std::vector<Node> nodes() const;
  [[nodiscard]] std::uint64_t frames() const;  // frames published so far
  void queue(ActionRequest request);

 private:
  std::vector<Node> building_;
  std::unordered_map<NodeId, std::size_t> building_at_;  // each recorded id's place in building_
  std::vector<ActionRequest> current_;
  mutable std::mutex mutex_;  // guards what follows
  std::vector<Node> published_;
  std::vector<ActionRequest> queued_;
  std::uint64_t frames_ = 0;
};

}  // namespace widgets
