// The categories tree's rows as the main window builds them from a list, queues and categories
// of the test's own: order, labels, levels, counts that follow the list, emblems, icons,
// expanders and the selected row; and the context menus of its nodes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "windows/categories/node_commands.h"
#include "windows/categories/node_menus.h"
#include "windows/categories/panel_nodes.h"

namespace {

using categories::MenuNode;
using categories::NodeCommand;
using categories::NodeSource;
using categories::PanelNode;
using chrome::Expander;
using settings::BuiltinCategory;
using settings::Category;
using settings::View;
using Kind = View::Kind;

// Sets just the three fields the tree tests depend on: the id, the category and the status.
// Everything else in the item keeps its default.
store::Item item(std::uint64_t id, Category category, store::DownloadStatus status) {
  store::Item i;
  i.id = id;
  i.category = category;
  i.status = status;
  return i;
}

// One small list shared by the tree tests. Of the five items, two are unfinished (2 stopped, 3
// queued) and three complete (1, 4 and 5), which is where the expected 5, 2 and 3 come from.
// Changing a status or adding an item here shifts those numbers in several tests.
struct Store {
  std::vector<store::Item> items{item(1, BuiltinCategory::music, store::DownloadStatus::complete),
                                 item(2, BuiltinCategory::music, store::DownloadStatus::stopped),
                                 item(3, BuiltinCategory::video, store::DownloadStatus::queued),
                                 item(4, settings::CustomCategoryId{7}, store::DownloadStatus::complete),
                                 item(5, BuiltinCategory::general, store::DownloadStatus::complete)};
  // The order matters: views and actions name a queue by its position here, so Night is queue 2.
  // The first two queues hold or lack items and the expected queue rows still carry no count.
  std::vector<store::Queue> queues{{.name = "Main queue", .items = {2, 3}},
                                   {.name = "Synchronization queue", .sync = true},
                                   {.name = "Night", .items = {3}}};
  // General is left out although item 5 belongs to it. It therefore gets no row of its own, yet
  // its item is still counted in All Downloads (5) and Finished (3).
  std::vector<Category> categories{BuiltinCategory::music, BuiltinCategory::video, settings::CustomCategoryId{7}};
  // The pointers lead into the items vector, so a status changed later in the store is seen
  // through them without collecting them again. Adding or removing items could reallocate the
  // vector and leave them dangling.
  std::vector<const store::Item*> pointers() const {
    std::vector<const store::Item*> out;
    // The loop must bind by reference: with a copy, each pointer would hold the address of a loop
    // variable that is gone after its pass.
    for (const store::Item& i : items) out.push_back(&i);
    return out;
  }
};

// One row as a line: level, label, count, emblem, expander, selected.
std::string line(const PanelNode& n) {
  // The indent is one space for each level, so a root starts at the margin and a category or queue
  // below it has one space. The parts follow in a fixed order that the expected strings repeat, as
  // in "Finished (3) +zaro_cat_tick [+]". A missing count or emblem, or Expander::none, adds
  // nothing.
  std::string s = std::string(n.row.level, ' ') + n.row.label;
  if (n.row.count) s += " (" + std::to_string(*n.row.count) + ")";
  if (n.row.emblem) s += " +" + *n.row.emblem;
  if (n.row.expander == Expander::expanded) s += " [-]";
  if (n.row.expander == Expander::collapsed) s += " [+]";
  if (n.row.selected) s += " *";
  return s;
}

std::vector<std::string> lines(const std::vector<PanelNode>& nodes) {
  std::vector<std::string> out;
  for (const PanelNode& n : nodes) out.push_back(line(n));
  return out;
}

// Each case compares the whole tree, row by row. The four flags open All Downloads, Unfinished,
// Finished and Queues in that order; a closed branch still shows its root, so one open branch
// gives 4 + 3 = 7 rows and four give 16. In the second case Music appears three times and just the
// one under Finished is selected, because both the kind and the category of the current view have
// to match.
TEST(CategoryTreeRows, FollowTheBranchesTheListAndTheView) {
  Store store;
  const auto items = store.pointers();
  struct Case {
    const char* what;
    std::array<bool, 4> branches;
    View current;
    std::vector<std::string> want;
  };
  // Category names come from the model; the custom category 7 is unknown to it, so it is only
  // checked for its place.
  const std::vector<Case> cases{
      {"only All Downloads open, its view current",
       {true, false, false, false},
       View{},
       {"All Downloads (5) [-] *", " Music", " Video", " ?", "Unfinished (2) [+]", "Finished (3) +zaro_cat_tick [+]",
        "Queues +zaro_cat_tick [+]"}},
      {"everything open, a finished category current",
       {true, true, true, true},
       View{.kind = Kind::finished, .category = Category(BuiltinCategory::music)},
       {"All Downloads (5) [-]", " Music", " Video", " ?", "Unfinished (2) [-]", " Music", " Video", " ?",
        "Finished (3) +zaro_cat_tick [-]", " Music *", " Video", " ?", "Queues +zaro_cat_tick [-]", " Main queue",
        " Synchronization queue +zaro_cat_tick", " Night"}},
      {"only the queues open, the third queue current",
       {false, false, false, true},
       View{.kind = Kind::queue, .queue = 2},
       {"All Downloads (5) [+]", "Unfinished (2) [+]", "Finished (3) +zaro_cat_tick [+]", "Queues +zaro_cat_tick [-]",
        " Main queue", " Synchronization queue +zaro_cat_tick", " Night *"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto nodes = categories::panel_nodes(
        NodeSource{.items = items, .queues = store.queues, .categories = store.categories, .branches = c.branches, .current = c.current});
    std::vector<std::string> got = lines(nodes);
    // The sizes must agree before the loop, which runs over the built rows and reads the expected
    // ones by the same index.
    ASSERT_EQ(got.size(), c.want.size()) << ::testing::PrintToString(got);
    for (std::size_t i = 0; i < got.size(); ++i) {
      // A "?" in the expected line stands for the custom category, whose label is not compared.
      // Its level and its plain folder icon are checked instead.
      if (c.want[i].find('?') != std::string::npos) {
        EXPECT_EQ(nodes[i].row.level, 1u);
        EXPECT_EQ(nodes[i].row.icon, (chrome::RowIcon{"cat-folder", "zaro_cat_folder"}));
        continue;
      }
      EXPECT_EQ(got[i], c.want[i]) << "row " << i;
    }
  }
}

TEST(CategoryTreeRows, CountsFollowTheList) {
  Store store;
  // Rebuilds the source from the current state of the store with the pointers it is given, so each
  // step of the test changes one thing and asks for fresh rows.
  const auto source = [&](const std::vector<const store::Item*>& items) {
    return NodeSource{.items = items, .queues = store.queues, .categories = store.categories, .branches = {true, false, false, false}};
  };
  auto items = store.pointers();
  auto nodes = categories::panel_nodes(source(items));
  EXPECT_EQ(nodes[0].row.count, 5u);
  // A download that finishes moves from Unfinished to Finished.
  store.items[1].status = store::DownloadStatus::complete;
  // The same pointers are passed again; they already show item 2 as complete. Unfinished goes from
  // 2 to 1 and Finished from 3 to 4.
  nodes = categories::panel_nodes(source(items));
  // Captures the rows by reference, so after they are rebuilt the same lambda reads the new ones.
  // It takes the first row with the label, which is enough for the roots asked about here. No
  // count and no such row both come back as nullopt.
  const auto count_of = [&](std::string_view label) {
    for (const PanelNode& n : nodes)
      if (n.row.label == label) return n.row.count;
    return std::optional<std::uint64_t>{};
  };
  EXPECT_EQ(count_of("Unfinished"), 1u);
  EXPECT_EQ(count_of("Finished"), 4u);
  // An empty view shows no count; Queues never does.
  items.clear();
  // Clearing the pointers empties the list the tree sees, while the store keeps its five items. A
  // root with nothing to count has nullopt, not zero.
  nodes = categories::panel_nodes(source(items));
  EXPECT_EQ(count_of("All Downloads"), std::nullopt);
  EXPECT_EQ(count_of("Unfinished"), std::nullopt);
  EXPECT_EQ(count_of("Queues"), std::nullopt);
}

// With Finished closed and the other three open, the rows are All Downloads at 0, its categories
// at 1 to 3, Unfinished at 4, its categories at 5 to 7, Finished at 8, Queues at 9 and the queues
// at 10 to 12. The indices below rest on this layout, so a new category or another open branch
// moves them.
TEST(CategoryTreeRows, ViewsSlotsAndIcons) {
  Store store;
  const auto items = store.pointers();
  const auto nodes = categories::panel_nodes(NodeSource{
      .items = items, .queues = store.queues, .categories = store.categories, .branches = {true, true, false, true}});
  ASSERT_GE(nodes.size(), 13u);
  EXPECT_EQ(nodes[0].view, View{});
  // The roots are numbered from 1 in the order of the branch flags, so Finished has 3 and Queues
  // has 4. A row that cannot be opened, such as the first queue below, has 0.
  EXPECT_EQ(nodes[0].slot, 1);
  EXPECT_EQ(nodes[0].row.icon, (chrome::RowIcon{"cat-all", "zaro_cat_folder_down"}));
  EXPECT_EQ(nodes[1].view, (View{.kind = Kind::cat, .category = Category(BuiltinCategory::music)}));
  EXPECT_EQ(nodes[1].row.icon, (chrome::RowIcon{"cat-music", "zaro_cat_music"}));
  EXPECT_EQ(nodes[2].row.icon, (chrome::RowIcon{"cat-video", "zaro_cat_film"}));
  EXPECT_EQ(nodes[4].view, (View{.kind = Kind::unfinished}));
  EXPECT_EQ(nodes[5].view, (View{.kind = Kind::unfinished, .category = Category(BuiltinCategory::music)}));
  EXPECT_EQ(nodes[8].view, (View{.kind = Kind::finished}));
  EXPECT_EQ(nodes[8].slot, 3);
  EXPECT_EQ(nodes[9].view, std::nullopt) << "the Queues root has no view";
  EXPECT_EQ(nodes[9].slot, 4);
  EXPECT_EQ(nodes[10].view, (View{.kind = Kind::queue, .queue = 0}));
  EXPECT_EQ(nodes[10].row.icon, (chrome::RowIcon{"", "zaro_cat_stack"}));
  EXPECT_EQ(nodes[10].row.expander, Expander::none);
  EXPECT_EQ(nodes[10].row.count, std::nullopt);
  EXPECT_EQ(nodes[10].slot, 0);
  // These two categories are not among the store's, so their icons are asked for directly instead
  // of through a row.
  EXPECT_EQ(categories::category_icon(BuiltinCategory::torrents), (chrome::RowIcon{"cat-torrents", "zaro_cat_folder_magnet"}));
  EXPECT_EQ(categories::category_icon(BuiltinCategory::compressed), (chrome::RowIcon{"cat-compressed", "zaro_cat_zip"}));
}

// The menu as a line: each entry's label, "-" for a separator, "!" before a disabled one.
std::string menu_line(const MenuNode& node) {
  std::string s;
  // An entry without a command is a separator and becomes "-". The "!" belongs to the label alone,
  // so a disabled Stop reads "!Stop".
  for (const auto& e : categories::node_menu(node)) {
    if (!s.empty()) s += '|';
    s += !e.command ? std::string("-") : (e.enabled ? "" : "!") + std::string(e.menu_text);
  }
  return s;
}

// A node without a view is the Queues root, while one holding a default View is All Downloads;
// they get different menus. The flag after the view says the queue is running, which swaps Start
// now and Stop and turns Delete off. Delete is also off for queue positions 0 and 1, for Torrents
// and for the roots.
TEST(CategoryNodeMenus, EntriesFollowTheNode) {
  struct Case {
    const char* what;
    MenuNode node;
    const char* want;
  };
  const Category music = BuiltinCategory::music, torrents = BuiltinCategory::torrents;
  const std::vector<Case> cases{
      {"the Queues root", {}, "!Start now|!Stop|-|!Edit queue|!Schedule|-|!Delete|-|Create new queue"},
      {"the main queue, idle", {View{.kind = Kind::queue, .queue = 0}},
       "Start now|!Stop|-|Edit queue|Schedule|-|!Delete|-|Create new queue"},
      {"the synchronisation queue", {View{.kind = Kind::queue, .queue = 1}},
       "Start now|!Stop|-|Edit queue|Schedule|-|!Delete|-|Create new queue"},
      {"a queue of the user's, idle", {View{.kind = Kind::queue, .queue = 2}},
       "Start now|!Stop|-|Edit queue|Schedule|-|Delete|-|Create new queue"},
      {"a queue of the user's, running", {View{.kind = Kind::queue, .queue = 2}, true},
       "!Start now|Stop|-|Edit queue|Schedule|-|!Delete|-|Create new queue"},
      {"All Downloads", {View{}}, "!Browse|!Properties|-|Add category|!Delete"},
      {"Unfinished", {View{.kind = Kind::unfinished}}, "!Browse|!Properties|-|Add category|!Delete"},
      {"Finished", {View{.kind = Kind::finished}}, "!Browse|!Properties|-|Add category|!Delete"},
      {"Music under All", {View{.kind = Kind::cat, .category = music}}, "Browse|Properties|-|Add category|Delete"},
      {"Music under Finished", {View{.kind = Kind::finished, .category = music}},
       "Browse|Properties|-|Add category|Delete"},
      {"Torrents", {View{.kind = Kind::cat, .category = torrents}}, "Browse|Properties|-|Add category|!Delete"},
      {"a user's category", {View{.kind = Kind::cat, .category = Category(settings::CustomCategoryId{3})}},
       "Browse|Properties|-|Add category|Delete"},
  };
  for (const Case& c : cases) EXPECT_EQ(menu_line(c.node), c.want) << c.what;
}

// Queue commands carry the position from the node's view and category commands its category. The
// node for Music sits under Finished, but that kind does not reach the action. Creating a queue or
// adding a category carries neither.
TEST(CategoryNodeMenus, ChoicesBecomeActionsWithTheNodesPayload) {
  using K = app::ActionKind;
  const Category music = BuiltinCategory::music;
  const MenuNode queue{View{.kind = Kind::queue, .queue = 2}};
  const MenuNode category{View{.kind = Kind::finished, .category = music}};
  struct Case {
    NodeCommand command;
    MenuNode node;
    app::Action want;
  };
  const std::vector<Case> cases{
      {NodeCommand::start_queue, queue, {.kind = K::StartQueue, .position = 2}},
      {NodeCommand::stop_queue, queue, {.kind = K::StopQueue, .position = 2}},
      {NodeCommand::edit_queue, queue, {.kind = K::EditQueue, .position = 2}},
      {NodeCommand::schedule_queue, queue, {.kind = K::ScheduleQueue, .position = 2}},
      {NodeCommand::delete_queue, queue, {.kind = K::DeleteQueue, .position = 2}},
      {NodeCommand::new_queue, MenuNode{}, {.kind = K::NewQueue}},
      {NodeCommand::browse, category, {.kind = K::Browse, .category = music}},
      {NodeCommand::category_properties, category, {.kind = K::CategoryProps, .category = music}},
      {NodeCommand::delete_category, category, {.kind = K::DeleteCategory, .category = music}},
      {NodeCommand::add_category, MenuNode{View{}}, {.kind = K::AddCategory}},
  };
  for (const Case& c : cases) EXPECT_EQ(categories::node_action(c.command, c.node), c.want) << app::action_text(c.want);
}

// The category is found under Unfinished just as under the other views that have one; All
// Downloads and a queue give nullopt, so a caller has to handle a node without a category.
TEST(CategoryNodeMenus, CommandsCarryTheNode) {
  const auto queue_menu = categories::node_menu({View{.kind = Kind::queue, .queue = 2}});
  EXPECT_EQ(queue_menu.front().command, NodeCommand::start_queue);
  EXPECT_EQ(queue_menu.back().command, NodeCommand::new_queue);
  const Category music = BuiltinCategory::music;
  EXPECT_EQ(categories::node_category({View{.kind = Kind::unfinished, .category = music}}), music);
  EXPECT_EQ(categories::node_category({View{}}), std::nullopt);
  EXPECT_EQ(categories::node_category({View{.kind = Kind::queue, .queue = 1}}), std::nullopt);
}

}  // namespace
