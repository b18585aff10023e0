/*
 * Checks the lists of rows that the menu builders return: text, kind, enabled and checked state,
 * and the value a chosen row carries. The rows are built from plain data, with no window opened.
 * The interface language is state shared across the process, so a test that switches it has to put
 * English back for those that run after it.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "texts/ui_language.h"
#include "windows/menus/menu_items.h"

namespace {

using menus::ItemKind;
using menus::MenuItem;

// Copies the labels into strings of their own, so a result can still be compared after the
// language has changed.
std::vector<std::string> labels(const std::vector<MenuItem>& items) {
  std::vector<std::string> out;
  for (const auto& item : items) out.emplace_back(item.label);
  return out;
}

TEST(MenuItems, QueueStartAndStopMenus) {
  std::vector<store::Queue> queues(3);
  queues[0].name = "Main download queue";
  queues[1].name = "R&D";
  queues[2].name = "Night";
  const std::array<bool, 3> running{false, true, false};

  const auto start = menus::queue_command_items(queues, running, menus::QueueMenu::start);
  // An "&" in a queue's name is doubled, since a single one would mark a mnemonic in the menu.
  EXPECT_EQ(labels(start), (std::vector<std::string>{"Start Main download queue", "Start R&&D", "Start Night"}));
  const auto stop = menus::queue_command_items(queues, running, menus::QueueMenu::stop);
  EXPECT_EQ(labels(stop), (std::vector<std::string>{"Stop Main download queue", "Stop R&&D", "Stop Night"}));
  for (std::size_t i = 0; i < queues.size(); ++i) {
    // Start and stop are opposites: queue 1 is running, so its start row is disabled and its stop
    // row enabled.
    EXPECT_EQ(start[i].enabled, !running[i]) << i;
    EXPECT_EQ(stop[i].enabled, running[i]) << i;
    EXPECT_EQ(start[i].value, i);
    EXPECT_EQ(start[i].kind, ItemKind::command);
  }
}

// In another language the starting queue is named in it; a user's queue named like a category
// keeps its name as written, as the categories panel shows it.
TEST(MenuItems, QueueMenusTranslateOnlyTheStartingQueues) {
  std::vector<store::Queue> queues(2);
  queues[0].name = "Main download queue";
  queues[1].name = "Music";
  const std::array<bool, 2> running{false, false};
  i18n::set_language_by_code("de");
  // Both texts are copied while German is current, as the expected values are compared after the
  // switch back.
  const std::string start = std::string(i18n::tr("Start {queue}")), main_queue(i18n::tr("Main download queue"));
  const bool translated = std::string(i18n::tr("Music")) != "Music";
  const auto items = labels(menus::queue_command_items(queues, running, menus::QueueMenu::start));
  // English returns before the first ASSERT, which leaves the test at once on failure and would
  // otherwise leave German set.
  i18n::set_language_by_code("en");
  ASSERT_TRUE(translated) << "no German catalogue";
  ASSERT_EQ(items.size(), 2U);
  EXPECT_NE(items[0].find(main_queue), std::string::npos) << items[0];
  // Searched for within the label, because the words around the name are translated.
  EXPECT_NE(items[1].find("Music"), std::string::npos) << items[1];
  EXPECT_NE(start, "Start {queue}");
}

TEST(MenuItems, ColumnChooserNamesQueueAndKeepsFileName) {
  std::array<bool, 12> visible{};
  visible.fill(true);
  visible[0] = false;  // never honoured: the file name is always shown
  visible[1] = false;
  const auto items = menus::column_items(visible);
  ASSERT_EQ(items.size(), 12U);
  EXPECT_EQ(items[0].label, "File Name");
  EXPECT_TRUE(items[0].checked);
  EXPECT_FALSE(items[0].enabled);
  EXPECT_EQ(items[1].label, "Queue");
  EXPECT_FALSE(items[1].checked);
  EXPECT_TRUE(items[1].enabled);
  EXPECT_EQ(items[11].label, "Share ratio");
  for (std::size_t c = 0; c < items.size(); ++c) {
    EXPECT_EQ(items[c].kind, ItemKind::check);
    // The value is the column's index, whether or not the column is visible.
    EXPECT_EQ(items[c].value, c);
  }
  // A short visibility list leaves the missing columns unchecked instead of reading past it.
  EXPECT_FALSE(menus::column_items(std::span<const bool>{})[5].checked);
}

TEST(MenuItems, InterfaceSizes) {
  const std::array<std::uint32_t, 3> sizes{100, 125, 150};
  const auto items = menus::interface_size_items(sizes, 125);
  EXPECT_EQ(labels(items), (std::vector<std::string>{"100%", "125%", "150%"}));
  // The value is the percentage itself, not the row's index.
  EXPECT_EQ(items[1], (MenuItem{.kind = ItemKind::radio, .checked = true, .label = items[1].label, .value = 125}));
  EXPECT_FALSE(items[0].checked);
}

TEST(MenuItems, InternedLabelsShareOneCopy) {
  const auto a = menus::intern_text(std::string("same text"));
  const auto b = menus::intern_text("same text");
  // Compares addresses, not text: equal strings in separate buffers would fail here.
  EXPECT_EQ(a.data(), b.data());
}

}  // namespace
