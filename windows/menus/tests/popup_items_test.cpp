/*
 * Checks how history entries and lists of choices become popup menu rows. Long entries are cut in
 * the middle by characters rather than bytes, an "&" is doubled in both kinds of row, and a
 * history row's value is its entry's index.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "windows/menus/popup_items.h"

namespace {

TEST(PopupItems, HistoryEntriesShortenedByCharacters) {
  struct Case {
    std::string entry;
    std::string shown;
  };
  const std::string a72(72, 'a');
  // 72 characters but 73 bytes, so a limit counted in bytes would wrongly shorten it.
  const std::string mixed = std::string(36, 'x') + "é" + std::string(35, 'y');  // 72 characters
  const std::string head = std::string(35, 'x') + "é";
  const std::string tail = "ü" + std::string(34, 'y');
  // The cut keeps 36 characters, an ellipsis and the last 35, 72 in all; here "zz" goes, and
  // neither "é" nor "ü" may be split.
  const std::string long_wide = head + "zz" + tail;  // 73 characters, multi-byte at both cuts
  const std::vector<Case> cases{
      {a72, a72},
      {std::string(73, 'b'), std::string(36, 'b') + "\u2026" + std::string(35, 'b')},
      {mixed, mixed},
      {long_wide, head + "\u2026" + tail},
      {"R&D", "R&&D"},
  };
  std::vector<std::string> entries;
  for (const auto& c : cases) entries.push_back(c.entry);
  const auto items = winui::history_items(entries);
  ASSERT_EQ(items.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(items[i].label, cases[i].shown) << i;
    EXPECT_TRUE(items[i].enabled);
    EXPECT_EQ(items[i].value, i);
  }
}

TEST(PopupItems, ChoicesEscapedAndChecked) {
  const std::array<std::string_view, 2> choices{"Tom & Jerry", "None"};
  // The second argument is the index of the checked choice, here "None".
  const auto picked = winui::choice_items(choices, 1);
  ASSERT_EQ(picked.size(), 2U);
  EXPECT_EQ(picked[0].label, "Tom && Jerry");
  EXPECT_EQ(picked[1].label, "None");
  EXPECT_EQ(picked[0].kind, menus::ItemKind::radio);
  EXPECT_FALSE(picked[0].checked);
  EXPECT_TRUE(picked[1].checked);
}

}  // namespace
