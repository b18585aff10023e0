#pragma once
// The accessibility objects of the program: the application, one per open window, one per node of
// a window's table. Each keeps a C++ record of what it shows; the tree's sync (tree_sync) changes
// the records and tells assistive tools. Accessibility thread only; the objects are reference
// counted GObjects (make_* return a reference the caller owns).
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "ui/widgets/node_table.h"
#include "ui/widgets/node_windows.h"

typedef struct _AtkObject AtkObject;

namespace a11y::internal {

// One open window as its objects see it: the entry as of the last sync and the table that takes
// the actions asked of its nodes.
struct WindowPlace {
  widgets::NodeWindowEntry entry;
  std::shared_ptr<widgets::NodeTable> table;
};

struct AppData {
  std::vector<AtkObject*> windows;  // references held
};

struct WindowData {
  std::shared_ptr<WindowPlace> place;
  std::string description;            // as last told: the texts that describe the window
  std::vector<AtkObject*> nodes;      // references held, in table order
  std::vector<widgets::Node> shown;   // the nodes as last told
  // The tree of `shown`: each node's place by its id, and the places of the children of each
  // parent (0 for the window's own), in table order.
  std::unordered_map<widgets::NodeId, std::size_t> place_of;
  std::unordered_map<widgets::NodeId, std::vector<std::size_t>> children;
  std::uint64_t frames = 0;           // the table's frame shown
  bool gone = false;
};

struct NodeData {
  std::shared_ptr<WindowPlace> place;
  widgets::Node node;
  AtkObject* window = nullptr;  // not held: a window drops its nodes before it goes
  bool gone = false;
};

// Role application, named "zarodownload"; assistive tools reach it through atk_get_root once
// install_root has been called.
[[nodiscard]] AtkObject* make_app();
void install_root(AtkObject* app);
[[nodiscard]] AppData& app_data(AtkObject* app);

// Named by the window's title; its role (an AtkRole) by its kind: the main window is a frame, a
// dialog a dialog, a popup or tool window a window.
[[nodiscard]] AtkObject* make_window(AtkObject* app, std::shared_ptr<WindowPlace> place);
[[nodiscard]] int atk_window_role(window::WindowKind kind);
[[nodiscard]] WindowData& window_data(AtkObject* window);

// A node's object: with text that can be set for edit, combo and spin boxes.
[[nodiscard]] AtkObject* make_node(AtkObject* window, std::shared_ptr<WindowPlace> place, const widgets::Node& node);
[[nodiscard]] AtkObject* make_text_node(AtkObject* window, std::shared_ptr<WindowPlace> place,
                                        const widgets::Node& node);
// A spin box's: its text and its number as a value.
[[nodiscard]] AtkObject* make_spin_node(AtkObject* window, std::shared_ptr<WindowPlace> place,
                                        const widgets::Node& node);
// A table's: the table interface over its header and row nodes (table_node.cpp).
[[nodiscard]] AtkObject* make_table_node(AtkObject* window, std::shared_ptr<WindowPlace> place,
                                         const widgets::Node& node);
[[nodiscard]] NodeData& node_data(AtkObject* node);
// Gives a new node object (of the node type or one derived from it) its record, role, name and parent.
void set_up_node(AtkObject* obj, AtkObject* window, std::shared_ptr<WindowPlace> place, const widgets::Node& node);
// A name, title or description as assistive tools read it: without direction isolates, which
// screen readers would speak or show as characters.
[[nodiscard]] std::string spoken_name(std::string_view name);
// A node's name as assistive tools read it: a table's row is named by its cells (its value), a
// cell by its text.
[[nodiscard]] std::string spoken_node_name(const widgets::Node& node);
// The role a node has for assistive tools (an AtkRole): a row of a table is a table row.
[[nodiscard]] int atk_role_of(const widgets::Node& node);

// The id of the node `node` belongs to in `table` (see Node::parent): 0 for the window.
[[nodiscard]] widgets::NodeId parent_in(const WindowData& w, const widgets::Node& node);
// Rebuilds the tree of a window's shown nodes (place_of, children).
void index_tree(WindowData& w);
// The object of a window's node by its id, the window itself for 0 or an id not shown.
[[nodiscard]] AtkObject* object_of(AtkObject* window, widgets::NodeId id);

// Asks the node's window for `action` and wakes it to read the request. False for a node gone.
bool ask(const NodeData& data, widgets::NodeAction action, std::string value = {});

}  // namespace a11y::internal
