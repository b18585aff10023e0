/*
 * Checks that a browser's rank is its index in the browser table, and that sorting found browsers
 * by that rank keeps equal ranks in their given order. The sort is handed a pointer to the member
 * holding the name, so it works on a list of the test's own struct.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ipc/browser_order.h"
#include "ipc/browser_table.h"

namespace {

struct Found {
  std::string name;
  int seen = 0;  // the order it was found in
  bool operator==(const Found&) const = default;
};

TEST(BrowserOrder, RanksFollowTheTableAndUnknownNamesComeLast) {
  EXPECT_EQ(browsers::order_rank("Google Chrome"), 0U);
  EXPECT_EQ(browsers::order_rank("Waterfox"), 13U);
  for (std::size_t i = 0; i < browsers::BROWSERS.size(); ++i) EXPECT_EQ(browsers::order_rank(browsers::BROWSERS[i].name), i);
  // Only a lower bound is asserted for unknown names: they must rank after 13, the index of the
  // table's last row.
  EXPECT_GT(browsers::order_rank("Unlisted Browser"), 13U);
  EXPECT_GT(browsers::order_rank("google chrome"), 13U) << "exact, case-sensitive names";
  EXPECT_GT(browsers::order_rank("Opera "), 13U) << "the whole text";
}

TEST(BrowserOrder, FoundBrowsersAreShownInTableOrder) {
  struct Case {
    const char* name;
    std::vector<Found> found, want;
  };
  const Case cases[] = {
      {"known before unknown",
       {{"Mozilla Firefox", 1}, {"Opera", 2}, {"Google Chrome", 3}, {"Unlisted Browser", 4}},
       {{"Google Chrome", 3}, {"Opera", 2}, {"Mozilla Firefox", 1}, {"Unlisted Browser", 4}}},
      {"unknown ones keep their order",
       {{"Zeta", 1}, {"Brave", 2}, {"Alpha", 3}},
       {{"Brave", 2}, {"Zeta", 1}, {"Alpha", 3}}},
      {"the same browser twice keeps its order",
       {{"Chromium", 1}, {"Arc", 2}, {"Chromium", 3}},
       {{"Chromium", 1}, {"Chromium", 3}, {"Arc", 2}}},
      {"nothing found", {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto list = c.found;
    browsers::sort_by_rank(list, &Found::name);
    // The comparison includes seen, so swapping the two Chromium entries, numbered 1 and 3, would
    // fail it.
    EXPECT_EQ(list, c.want);
  }
}

}  // namespace
