// The node table without a window: accessible labels from translated captions, what a frame publishes, the
// node values of rows, trees, menus and combo boxes, and the action requests a control reads.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/tests/toolkit_context.h"
#include "ui/widgets/access_nodes.h"
#include "ui/widgets/node_windows.h"

namespace {

using widgets::Node;
using widgets::NodeAction;
using widgets::NodeRole;

TEST(AccessibleLabel, TranslatedCaptionsCarryTheirOwnMarks) {
  // The German text is split before "en" because a hex escape takes in every hex digit that
  // follows it: in one piece, \x9F would swallow the e.
  const auto built = intl::Catalogue::build(
      {{"de", "", "\tCu&t\tA&usschneiden\n\tSave && &close\tSpeichern && &schlie\xC3\x9F" "en\n"}}, {"de"});
  const intl::Catalogue& c = *built.catalogue;
  const intl::LanguageIndex german = 2;
  // The caption is looked up with its marks still in it, and they are taken out of the text found:
  // a single & goes, a doubled one leaves one &.
  EXPECT_EQ(winui::accessible_label(c, german, "Cu&t"), "Ausschneiden");
  EXPECT_EQ(winui::accessible_label(c, german, "Save && &close"), "Speichern & schlie\xC3\x9F" "en");
  EXPECT_EQ(winui::accessible_label(c, german, "&Exit"), "Exit") << "no translation: the English caption";
  EXPECT_EQ(winui::accessible_label(c, intl::kEnglish, "Cu&t"), "Cut");
}

// A toolkit context with no window behind it (400 x 300 at twice the pixels), one frame at a time.
class HeadlessFrame : public zdtest::ToolkitContextTest {
 protected:
  void SetUp() override {
    // The base class goes first, since GetIO and the node window below both need the toolkit
    // context.
    ToolkitContextTest::SetUp();
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(400, 300);
    io.DisplayFramebufferScale = ImVec2(2, 2);
    nodes_ = std::make_unique<widgets::NodeWindow>(context_, nullptr);
  }
  void TearDown() override {
    // The node window was built on context_, so it goes before the base class tears down.
    nodes_.reset();
    ToolkitContextTest::TearDown();
  }

  // A frame with an OK button, `then` after it, noting the frame's table; the button's id.
  ImGuiID frame_with_ok(const std::function<void()>& then = {}) {
    ImGuiID ok = 0;
    frame([&] {
      // The table is noted inside the frame, where current_nodes() stands for this window; table()
      // later compares against this pointer.
      current_ = widgets::current_nodes();
      ImGui::Button("OK");
      // GetItemID tells of the last item drawn, so the id is read before `then` can draw another.
      ok = ImGui::GetItemID();
      if (then) then();
    });
    return ok;
  }

  // Runs `body` inside one frame of a toolkit window, between the node table's frame marks.
  void frame(const std::function<void()>& body) {
    ImGui::NewFrame();
    // The marks enclose the whole toolkit window: controls add their nodes between them, and
    // frame_end publishes the result. The fixed position below lets a test work out a node's
    // rectangle.
    nodes_->frame_begin();
    ImGui::SetNextWindowPos(ImVec2(10, 20));
    ImGui::Begin("test", nullptr, ImGuiWindowFlags_NoDecoration);
    body();
    ImGui::End();
    nodes_->frame_end();
    ImGui::EndFrame();
  }

  // Looks through the listed windows for the table noted in current_ and returns it as a shared
  // pointer. It is null until a frame has set current_, so a test draws one before calling this.
  [[nodiscard]] std::shared_ptr<widgets::NodeTable> table() const {
    for (const auto& w : widgets::node_windows())
      if (auto t = widgets::node_table(w.key); t && t.get() == current_) return t;
    return nullptr;
  }

  std::unique_ptr<widgets::NodeWindow> nodes_;
  widgets::NodeTable* current_ = nullptr;
};

TEST_F(HeadlessFrame, AFrameIsPublishedWholeAtItsEnd) {
  const ImGuiID ok = frame_with_ok([] { EXPECT_TRUE(winui::widget_info_label(NodeRole::button, "&OK", true)); });
  const auto t = table();
  ASSERT_TRUE(t);
  ASSERT_EQ(t->nodes().size(), 1u);
  // A copy, because the next frame replaces the table's nodes and the old one is still compared
  // during it.
  const Node button = t->nodes()[0];
  EXPECT_EQ(button.id, ok);
  EXPECT_EQ(button.name, "OK");
  EXPECT_EQ(button.role, NodeRole::button);
  EXPECT_TRUE(button.actions & widgets::action_bit(NodeAction::press));
  // With a padding of 8 points, for example, the button starts at 2 * (10 + 8) = 36.
  EXPECT_FLOAT_EQ(button.rect.x, 2 * (10 + ImGui::GetStyle().WindowPadding.x));  // pixels, not points

  // Midway through the next frame a reader still sees the whole last frame.
  frame([&] {
    ImGui::Button("Cancel");
    winui::widget_info_label(NodeRole::button, "Cancel", false);
    EXPECT_EQ(t->nodes(), std::vector<Node>{button});
  });
  ASSERT_EQ(t->nodes().size(), 1u);
  EXPECT_EQ(t->nodes()[0].name, "Cancel");
  EXPECT_FALSE(t->nodes()[0].enabled);
  EXPECT_EQ(t->nodes()[0].actions, 0) << "a disabled button offers nothing";
}

TEST_F(HeadlessFrame, ARequestReachesTheControlInTheNextFrameOnly) {
  const ImGuiID ok = frame_with_ok();
  // Requests are queued between frames by id alone; this button was never given a node.
  table()->queue({ok, NodeAction::press, ""});
  table()->queue({ok, NodeAction::set_value, "typed"});
  int presses = 0;
  std::optional<std::string> value;
  // The second frame draws the same button with the same id. A request that outlived its frame
  // would bring presses to 2.
  for (int i = 0; i < 2; ++i) {
    frame([&] {
      ImGui::Button("OK");
      if (winui::press_requested(ImGui::GetItemID())) ++presses;
      // Assigned only when a request is there, so the second frame does not wipe what the first
      // one read.
      if (auto v = winui::set_value_request(ImGui::GetItemID())) value = v;
      EXPECT_FALSE(winui::press_requested(ImGui::GetItemID() + 1));
    });
  }
  EXPECT_EQ(presses, 1);
  EXPECT_EQ(value, "typed");
}

TEST_F(HeadlessFrame, NodeValuesOfTreesCombosMenusAndRows) {
  frame([&] {
    current_ = widgets::current_nodes();
    // GetID works out an id without drawing anything, so there is no node to change.
    EXPECT_FALSE(winui::set_combo_node(ImGui::GetID("not drawn"), true)) << "no node, nothing set";

    ImGui::Selectable("Top");
    winui::widget_info_label(NodeRole::tree_row, "Top", true);
    // The setters change a node that already exists, so each follows its widget_info_label, and
    // both come before the next item changes GetItemID. Depth counts from 0 here, and nullopt
    // marks a row that cannot open.
    EXPECT_TRUE(winui::set_tree_row_node(ImGui::GetItemID(), true, 0, std::nullopt));
    ImGui::Selectable("Child");
    winui::widget_info_label(NodeRole::tree_row, "Child", true);
    winui::set_tree_row_node(ImGui::GetItemID(), false, 1, false);
    ImGui::Button("Queue");
    winui::widget_info_label(NodeRole::combo_box, "Queue", true);
    winui::set_combo_node(ImGui::GetItemID(), true);
    ImGui::Button("File");
    winui::widget_info_label(NodeRole::menubar_item, "&File", true);
    winui::set_menubar_item_node(ImGui::GetItemID(), 0, 1);
    ImGui::Selectable("row");
    winui::widget_info_label(NodeRole::list_option, "row", true);
    // Replaces the name "row" and places the item fourth of nine. The rectangle is scaled by the
    // last argument: {1, 2, 3, 4} times 2 gives {2, 4, 6, 8}.
    winui::set_access_values(ImGui::GetItemID(), "video.mkv", true, 4, 9, {1, 2, 3, 4}, 2);
    ImGui::Button("secret");
    winui::widget_info_label(NodeRole::edit, "secret", true);
    winui::set_secret_field_node(ImGui::GetItemID(), "Password:", "archive-password");
  });
  const auto nodes = table()->nodes();
  // Nodes stand in the order they were labelled, which the indices below rely on; a wrong count
  // ends the test before they are used.
  ASSERT_EQ(nodes.size(), 6u);
  using widgets::action_bit;
  // Masks out the other actions, so the comparisons below see just these two bits. A closed item
  // offers expand, an open one collapse.
  const auto expand_collapse = action_bit(NodeAction::expand) | action_bit(NodeAction::collapse);

  EXPECT_EQ(nodes[0].level, 1u) << "the top level is level 1";
  EXPECT_EQ(nodes[0].expanded, std::nullopt);
  EXPECT_EQ(nodes[0].actions & expand_collapse, 0) << "a row that cannot open offers neither";
  EXPECT_TRUE(nodes[0].actions & action_bit(NodeAction::context_menu));
  EXPECT_EQ(nodes[1].level, 2u);
  EXPECT_EQ(nodes[1].expanded, false);
  EXPECT_EQ(nodes[1].actions & expand_collapse, action_bit(NodeAction::expand));

  EXPECT_EQ(nodes[2].expanded, true);
  EXPECT_EQ(nodes[2].actions & expand_collapse, action_bit(NodeAction::collapse));
  EXPECT_TRUE(nodes[2].actions & action_bit(NodeAction::set_value));

  EXPECT_EQ(nodes[3].name, "File");
  EXPECT_TRUE(nodes[3].has_popup);
  EXPECT_EQ(nodes[3].expanded, false) << "menu 1 is open, this is menu 0";

  EXPECT_EQ(nodes[4].name, "video.mkv");
  EXPECT_EQ(nodes[4].position, 4u);
  EXPECT_EQ(nodes[4].set_size, 9u);
  EXPECT_EQ(nodes[4].rect, (widgets::NodeRect{2, 4, 6, 8}));

  EXPECT_EQ(nodes[5].name, "Password:");
  EXPECT_EQ(nodes[5].author_id, "archive-password");
}

TEST_F(HeadlessFrame, CombosAndTreesReadTheirRequests) {
  ImGuiID combo = 0, row = 0;
  frame([&] {
    current_ = widgets::current_nodes();
    ImGui::Button("Queue");
    combo = ImGui::GetItemID();
    ImGui::Selectable("Row");
    row = ImGui::GetItemID();
  });
  table()->queue({combo, NodeAction::set_value, "Second queue"});
  table()->queue({combo, NodeAction::expand, ""});
  table()->queue({row, NodeAction::collapse, ""});
  table()->queue({row, NodeAction::context_menu, ""});
  winui::ComboRequests combo_asked;
  winui::ExpandCollapseRequests row_asked;
  // No control is drawn in this frame: the requests are found by the ids kept from the frame
  // before, and one call gathers all those queued for its id.
  frame([&] {
    combo_asked = winui::combo_access_requests(combo);
    row_asked = winui::expand_collapse_requests(row);
  });
  EXPECT_EQ(combo_asked.set_value, "Second queue");
  EXPECT_TRUE(combo_asked.expand);
  // The collapse queued for the row must not show up at the combo box, nor the combo box's expand
  // at the row.
  EXPECT_FALSE(combo_asked.collapse);
  EXPECT_FALSE(row_asked.expand);
  EXPECT_TRUE(row_asked.collapse);
  EXPECT_TRUE(row_asked.context_menu);
}

}  // namespace
