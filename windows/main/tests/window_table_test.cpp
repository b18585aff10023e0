#include "windows/main/window_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "app/actions/window_opens.h"

namespace {

// A window a command opens fills its slot; only a row of the window table draws it. Every id,
// command and -show name is in its table once.
TEST(WindowTable, EveryWindowACommandOpensHasARunRowAndNamesAreOnce) {
  std::set<std::string> ids;
  for (const mainwin::WindowRow& row : mainwin::window_rows()) EXPECT_TRUE(ids.insert(std::string(row.id)).second) << row.id;
  std::set<app::ActionKind> commands;
  std::set<std::string> shows;
  for (const app::WindowOpen& open : app::window_opens()) {
    SCOPED_TRACE(std::string(open.id));
    const auto rows = mainwin::window_rows();
    const auto row = std::ranges::find(rows, open.id, &mainwin::WindowRow::id);
    ASSERT_NE(row, rows.end());
    EXPECT_NE(row->run, nullptr);
    EXPECT_NE(open.open, nullptr);
    EXPECT_TRUE(commands.insert(open.command).second);
    if (!open.show.empty()) EXPECT_TRUE(shows.insert(std::string(open.show)).second) << open.show;
  }
}

}  // namespace
