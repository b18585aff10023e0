// The accessible tree kept in step with a window's published node table, without a bus: the
// objects' roles, names, states and places, the signals a screen reader follows when the table
// changes (children added and removed, state changes, focus, text changes, window gone), and the
// actions and text edits a tool asks for, which reach the table as requests.
#include <atk/atk.h>
#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "ui/access/internal/tree_sync.h"
#include "ui/widgets/node_windows.h"

namespace {

using widgets::action_bit;
using widgets::Node;
using widgets::NodeAction;
using widgets::NodeRole;

Node make(widgets::NodeId id, NodeRole role, std::string name, std::uint8_t actions) {
  Node n;
  n.id = id;
  n.role = role;
  n.name = std::move(name);
  n.actions = actions;
  n.rect = {10.f * float(id), 20, 80, 24};
  return n;
}

// What a screen reader would hear, one line per signal.
struct Heard {
  std::vector<std::string> lines;
  void listen(AtkObject* obj) {
    g_signal_connect(obj, "children-changed", G_CALLBACK(+[](AtkObject*, guint i, gpointer, gpointer self) {
                       static_cast<Heard*>(self)->lines.push_back("children " + std::to_string(i));
                     }), this);
    g_signal_connect(obj, "state-change", G_CALLBACK(+[](AtkObject* o, gchar* name, gboolean on, gpointer self) {
                       static_cast<Heard*>(self)->lines.push_back(std::string(atk_object_get_name(o)) + " " + name +
                                                                  (on ? " on" : " off"));
                     }), this);
    if (!ATK_IS_TEXT(obj)) return;
    g_signal_connect(obj, "text-insert", G_CALLBACK(+[](AtkObject* o, gint, gint, gchar* text, gpointer self) {
                       static_cast<Heard*>(self)->lines.push_back(std::string(atk_object_get_name(o)) + " text " + text);
                     }), this);
  }
  bool heard(const std::string& line) const { return std::ranges::find(lines, line) != lines.end(); }
};

AtkObject* child(AtkObject* parent, int i) {
  AtkObject* c = atk_object_ref_accessible_child(parent, i);
  g_object_unref(c);  // the parent keeps it
  return c;
}

bool has(AtkObject* obj, AtkStateType state) {
  AtkStateSet* set = atk_object_ref_state_set(obj);
  const bool on = atk_state_set_contains_state(set, state);
  g_object_unref(set);
  return on;
}

class AccessTree : public ::testing::Test {
 protected:
  AccessTree() : ui_(ImGui::CreateContext()), window_(std::make_unique<widgets::NodeWindow>(ui_, nullptr, window::WindowKind::main)) {
    for (const auto& w : widgets::node_windows()) table_ = widgets::node_table(w.key);
  }
  ~AccessTree() override {
    window_.reset();
    ImGui::DestroyContext(ui_);
  }
  void publish(const std::vector<Node>& nodes) {
    window_->frame_begin();
    for (const Node& n : nodes) table_->record(n);
    window_->frame_end();
  }

  ImGuiContext* ui_;
  std::unique_ptr<widgets::NodeWindow> window_;
  std::shared_ptr<widgets::NodeTable> table_;
};

TEST_F(AccessTree, TheTreeFollowsTheTableAndToldChangesReachAScreenReader) {
  ASSERT_TRUE(table_);
  const Node ok = make(1, NodeRole::button, "OK", action_bit(NodeAction::press));
  Node keep = make(2, NodeRole::check_box, "Keep", action_bit(NodeAction::press));
  keep.checked = false;
  Node folder = make(3, NodeRole::edit, "Folder", action_bit(NodeAction::set_value));
  folder.value = "/tmp";
  const Node note = make(4, NodeRole::text, "Ready", 0);
  publish({ok, keep, folder, note});

  a11y::internal::TreeSync tree;
  AtkObject* app = tree.app();
  EXPECT_EQ(atk_object_get_role(app), ATK_ROLE_APPLICATION);
  EXPECT_STREQ(atk_object_get_name(app), "zarodownload");
  tree.sync();
  ASSERT_EQ(atk_object_get_n_accessible_children(app), 1);
  AtkObject* window = child(app, 0);
  EXPECT_EQ(atk_object_get_role(window), ATK_ROLE_FRAME) << "the main window is a frame";
  ASSERT_EQ(atk_object_get_n_accessible_children(window), 4);
  AtkObject* ok_obj = child(window, 0);
  AtkObject* keep_obj = child(window, 1);
  AtkObject* folder_obj = child(window, 2);
  EXPECT_EQ(atk_object_get_role(ok_obj), ATK_ROLE_PUSH_BUTTON);
  EXPECT_EQ(atk_object_get_role(keep_obj), ATK_ROLE_CHECK_BOX);
  EXPECT_EQ(atk_object_get_role(folder_obj), ATK_ROLE_ENTRY);
  EXPECT_EQ(atk_object_get_role(child(window, 3)), ATK_ROLE_LABEL);
  EXPECT_EQ(atk_object_get_index_in_parent(folder_obj), 2);
  EXPECT_TRUE(has(ok_obj, ATK_STATE_FOCUSABLE));
  EXPECT_TRUE(has(keep_obj, ATK_STATE_CHECKABLE));
  EXPECT_FALSE(has(keep_obj, ATK_STATE_CHECKED));
  EXPECT_FALSE(ATK_IS_TEXT(ok_obj)) << "a button has no text to edit";
  ASSERT_TRUE(ATK_IS_EDITABLE_TEXT(folder_obj));
  gchar* text = atk_text_get_text(ATK_TEXT(folder_obj), 0, -1);
  EXPECT_STREQ(text, "/tmp");
  g_free(text);
  gint x = 0, y = 0, w = 0, h = 0;
  atk_component_get_extents(ATK_COMPONENT(folder_obj), &x, &y, &w, &h, ATK_XY_WINDOW);
  EXPECT_EQ((std::vector{x, y, w, h}), (std::vector{30, 20, 80, 24}));

  Heard heard;
  heard.listen(window);
  for (AtkObject* o : {ok_obj, keep_obj, folder_obj}) heard.listen(o);
  // The note goes, a link comes after the edit box, the check box is checked, the focus moves to OK
  // and the folder changes.
  Node ok_focused = ok;
  ok_focused.focused = true;
  keep.checked = true;
  folder.value = "/srv/東京";
  publish({ok_focused, keep, folder, make(5, NodeRole::link, "Help", action_bit(NodeAction::press))});
  tree.sync();
  EXPECT_TRUE(heard.heard("children 3")) << "the note's removal and the link's addition at place 3";
  EXPECT_TRUE(heard.heard("Keep checked on"));
  EXPECT_TRUE(heard.heard("OK focused on"));
  EXPECT_TRUE(heard.heard("Folder text /srv/東京"));
  EXPECT_EQ(atk_object_get_role(child(window, 3)), ATK_ROLE_LINK);
  EXPECT_EQ(atk_text_get_character_count(ATK_TEXT(folder_obj)), 7);
  heard.lines.clear();
  tree.sync();
  EXPECT_TRUE(heard.lines.empty()) << "nothing is told twice";

  // What a tool asks for reaches the window's next frame.
  EXPECT_TRUE(atk_action_do_action(ATK_ACTION(ok_obj), 0));
  EXPECT_STREQ(atk_action_get_name(ATK_ACTION(ok_obj), 0), "click");
  atk_editable_text_set_text_contents(ATK_EDITABLE_TEXT(folder_obj), "/home");
  window_->frame_begin();
  EXPECT_TRUE(table_->request(1, NodeAction::press).has_value());
  EXPECT_EQ(table_->request(3, NodeAction::set_value), "/home");
  window_->frame_end();
  // An insertion is made into the value shown, counted in characters.
  gint at = 5;
  atk_editable_text_insert_text(ATK_EDITABLE_TEXT(folder_obj), "/x", -1, &at);
  EXPECT_EQ(at, 7);
  window_->frame_begin();
  EXPECT_EQ(table_->request(3, NodeAction::set_value), "/srv//x東京");
  window_->frame_end();

  // The window closes: its objects are gone for whoever still holds them.
  g_object_ref(ok_obj);
  heard.lines.clear();
  Heard app_heard;
  app_heard.listen(app);
  window_.reset();
  tree.sync();
  EXPECT_EQ(atk_object_get_n_accessible_children(app), 0);
  EXPECT_TRUE(app_heard.heard("children 0"));
  EXPECT_TRUE(has(ok_obj, ATK_STATE_DEFUNCT));
  EXPECT_FALSE(atk_action_do_action(ATK_ACTION(ok_obj), 0)) << "a gone node asks nothing";
  g_object_unref(ok_obj);
}

}  // namespace

namespace {

// A dialog that asks a question: a screen reader hears its texts as the window's description, and
// names without the direction isolates that keep a file name readable on the screen; the menu bar
// is a menu bar.
TEST_F(AccessTree, AQuestionDescribesItsWindowAndNamesCarryNoIsolates) {
  ASSERT_TRUE(table_);
  Node bar = make(1, NodeRole::menu_bar, "", 0);
  Node line = make(2, NodeRole::text, "Delete \u2068big.iso\u2069?", 0);
  line.describes_window = true;
  Node more = make(3, NodeRole::text, "Its file stays on the disk.", 0);
  more.describes_window = true;
  const Node label = make(4, NodeRole::text, "Queue", 0);
  const Node yes = make(5, NodeRole::button, "Yes \u2066(10%)\u2069", action_bit(NodeAction::press));
  publish({bar, line, more, label, yes});

  a11y::internal::TreeSync tree;
  tree.sync();
  AtkObject* window = child(tree.app(), 0);
  ASSERT_EQ(atk_object_get_n_accessible_children(window), 5);
  EXPECT_EQ(atk_object_get_role(child(window, 0)), ATK_ROLE_MENU_BAR);
  EXPECT_STREQ(atk_object_get_name(child(window, 1)), "Delete big.iso?");
  EXPECT_STREQ(atk_object_get_name(child(window, 4)), "Yes (10%)");
  EXPECT_STREQ(atk_object_get_description(window), "Delete big.iso? Its file stays on the disk.");
  // The describing texts and the window name each other, so the texts are not read once more as
  // loose labels.
  AtkRelationSet* described = atk_object_ref_relation_set(window);
  AtkRelation* by = atk_relation_set_get_relation_by_type(described, ATK_RELATION_DESCRIBED_BY);
  ASSERT_TRUE(by);
  GPtrArray* targets = atk_relation_get_target(by);
  ASSERT_EQ(targets->len, 2u);
  EXPECT_EQ(g_ptr_array_index(targets, 0), child(window, 1));
  EXPECT_EQ(g_ptr_array_index(targets, 1), child(window, 2));
  g_object_unref(described);
  AtkRelationSet* line_relations = atk_object_ref_relation_set(child(window, 1));
  EXPECT_TRUE(atk_relation_set_contains_target(line_relations, ATK_RELATION_DESCRIPTION_FOR, window));
  g_object_unref(line_relations);
  AtkRelationSet* label_relations = atk_object_ref_relation_set(child(window, 3));
  EXPECT_EQ(atk_relation_set_get_n_relations(label_relations), 0) << "a label of its own describes nothing";
  g_object_unref(label_relations);

  // A changed question is told anew, as a name changed on a kept node.
  line.name = "Delete \u2068small.iso\u2069?";
  publish({bar, line, more, label, yes});
  tree.sync();
  EXPECT_STREQ(atk_object_get_name(child(window, 1)), "Delete small.iso?");
  EXPECT_STREQ(atk_object_get_description(window), "Delete small.iso? Its file stays on the disk.");
}

}  // namespace

namespace {

// A table's rows and a tree's items are their children, and a row's cells the row's: published as
// a tree of objects, told under the parent they belong to, a row named by its cells.
TEST_F(AccessTree, RowsAndCellsAreChildrenOfTheirTableAndItemsOfTheirTree) {
  ASSERT_TRUE(table_);
  const Node list = make(10, NodeRole::table, "Downloads", 0);
  const auto row = [](widgets::NodeId id, std::string name, std::string value) {
    Node n = make(id, NodeRole::list_option, std::move(name), action_bit(NodeAction::press));
    n.parent = 10;
    n.value = std::move(value);
    return n;
  };
  const auto cell = [](widgets::NodeId id, widgets::NodeId in, std::string text) {
    Node n = make(id, NodeRole::cell, std::move(text), 0);
    n.parent = in;
    return n;
  };
  Node first = row(11, "a.bin", "a.bin, 1.9 MB, 45%");
  Node second = row(12, "\u2068b.iso\u2069", "2 GB, Complete");
  // The tree's node comes after its items, as the categories panel draws it.
  Node item = make(21, NodeRole::tree_row, "Music", action_bit(NodeAction::press));
  item.parent = 20;
  item.level = 1;
  const Node tree_node = make(20, NodeRole::tree, "Categories", 0);
  publish({list, first, cell(111, 11, "a.bin"), cell(112, 11, "1.9 MB"), second, cell(121, 12, "2 GB"), item,
           tree_node, make(30, NodeRole::button, "OK", action_bit(NodeAction::press))});

  a11y::internal::TreeSync tree;
  tree.sync();
  AtkObject* window = child(tree.app(), 0);
  ASSERT_EQ(atk_object_get_n_accessible_children(window), 3) << "the table, the tree and the button";
  AtkObject* list_obj = child(window, 0);
  AtkObject* tree_obj = child(window, 1);
  EXPECT_EQ(atk_object_get_role(tree_obj), ATK_ROLE_TREE);
  ASSERT_EQ(atk_object_get_n_accessible_children(list_obj), 2);
  AtkObject* first_obj = child(list_obj, 0);
  AtkObject* second_obj = child(list_obj, 1);
  EXPECT_EQ(atk_object_get_role(first_obj), ATK_ROLE_TABLE_ROW);
  EXPECT_EQ(atk_object_get_parent(first_obj), list_obj);
  EXPECT_EQ(atk_object_get_index_in_parent(second_obj), 1);
  EXPECT_STREQ(atk_object_get_name(first_obj), "a.bin, 1.9 MB, 45%") << "a row is named by its cells";
  EXPECT_STREQ(atk_object_get_name(second_obj), "b.iso, 2 GB, Complete");
  ASSERT_EQ(atk_object_get_n_accessible_children(first_obj), 2);
  AtkObject* size_obj = child(first_obj, 1);
  EXPECT_EQ(atk_object_get_role(size_obj), ATK_ROLE_TABLE_CELL);
  EXPECT_STREQ(atk_object_get_name(size_obj), "1.9 MB");
  EXPECT_EQ(atk_object_get_index_in_parent(size_obj), 1);
  EXPECT_EQ(atk_object_get_parent(size_obj), first_obj);
  ASSERT_EQ(atk_object_get_n_accessible_children(tree_obj), 1);
  EXPECT_EQ(atk_object_get_role(child(tree_obj, 0)), ATK_ROLE_TREE_ITEM);
  EXPECT_EQ(atk_object_get_parent(child(tree_obj, 0)), tree_obj);

  // The first row goes with its cells; a new row comes last: told on the table, at their places.
  Heard on_list, on_window;
  on_list.listen(list_obj);
  on_window.listen(window);
  first.value = "a.bin, 1.9 MB, 50%";
  publish({list, second, cell(121, 12, "2 GB"), row(13, "c.txt", "Web, c.txt, 3 KB"), item, tree_node,
           make(30, NodeRole::button, "OK", action_bit(NodeAction::press))});
  tree.sync();
  EXPECT_TRUE(on_list.heard("children 0")) << "the first row went from place 0";
  EXPECT_TRUE(on_list.heard("children 1")) << "the new row came at place 1";
  EXPECT_TRUE(on_window.lines.empty()) << "nothing changed among the window's own children";
  ASSERT_EQ(atk_object_get_n_accessible_children(list_obj), 2);
  EXPECT_STREQ(atk_object_get_name(child(list_obj, 1)), "c.txt, Web, 3 KB") << "the name first, then the other cells";
  EXPECT_EQ(atk_object_get_index_in_parent(child(window, 2)), 2);
  // The objects go while those who listen to them are still there.
  window_.reset();
  tree.sync();
}

}  // namespace

namespace {

// A spin box offers its number as a value that a tool may set, a time picker its time as text; two buttons of one caption are
// told apart by the labels they are labelled by.
TEST_F(AccessTree, SpinBoxesHaveAValueAndLabelsNameTheirControls) {
  ASSERT_TRUE(table_);
  Node retries = make(1, NodeRole::spin_box, "Retries", action_bit(NodeAction::set_value));
  retries.value = "5";
  Node clock = make(2, NodeRole::spin_box, "Stop download at", action_bit(NodeAction::set_value));
  clock.value = "08:30:00";
  Node folder = make(3, NodeRole::edit, "Folder", action_bit(NodeAction::set_value));
  const Node menus = make(4, NodeRole::text, "Customize the menu items", 0);
  Node edit_menus = make(5, NodeRole::button, "Edit...", action_bit(NodeAction::press));
  edit_menus.labelled_by = 4;
  const Node panels = make(6, NodeRole::text, "Customize the panels", 0);
  Node edit_panels = make(7, NodeRole::button, "Edit...", action_bit(NodeAction::press));
  edit_panels.labelled_by = 6;
  publish({retries, clock, folder, menus, edit_menus, panels, edit_panels});

  a11y::internal::TreeSync tree;
  tree.sync();
  AtkObject* window = child(tree.app(), 0);
  AtkObject* retries_obj = child(window, 0);
  ASSERT_TRUE(ATK_IS_VALUE(retries_obj));
  ASSERT_TRUE(ATK_IS_TEXT(retries_obj)) << "still read as text";
  gdouble value = 0;
  gchar* shown = nullptr;
  atk_value_get_value_and_text(ATK_VALUE(retries_obj), &value, &shown);
  EXPECT_EQ(value, 5);
  EXPECT_STREQ(shown, "5");
  g_free(shown);
  atk_value_set_value(ATK_VALUE(retries_obj), 7);
  AtkObject* clock_obj = child(window, 1);
  EXPECT_FALSE(ATK_IS_VALUE(clock_obj)) << "a time has no number to tell: no value of 0 beside it";
  ASSERT_TRUE(ATK_IS_TEXT(clock_obj));
  gchar* time = atk_text_get_text(ATK_TEXT(clock_obj), 0, -1);
  EXPECT_STREQ(time, "08:30:00");
  g_free(time);
  EXPECT_FALSE(ATK_IS_VALUE(child(window, 2))) << "an edit box has no value";
  window_->frame_begin();
  EXPECT_EQ(table_->request(1, NodeAction::set_value), "7");
  EXPECT_FALSE(table_->request(2, NodeAction::set_value).has_value());
  window_->frame_end();

  for (const auto& [button, label] : {std::pair{4, 3}, std::pair{6, 5}}) {
    SCOPED_TRACE(button);
    AtkRelationSet* named = atk_object_ref_relation_set(child(window, button));
    EXPECT_TRUE(atk_relation_set_contains_target(named, ATK_RELATION_LABELLED_BY, child(window, label)));
    g_object_unref(named);
    AtkRelationSet* naming = atk_object_ref_relation_set(child(window, label));
    EXPECT_TRUE(atk_relation_set_contains_target(naming, ATK_RELATION_LABEL_FOR, child(window, button)));
    g_object_unref(naming);
  }
}

}  // namespace
