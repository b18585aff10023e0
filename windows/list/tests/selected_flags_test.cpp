/*
 * Checks that the flags come back in the order of the ids passed in, a repeated id flagged each
 * time, and that an empty selection flags none.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <set>
#include <vector>

#include "windows/list/selected_flags.h"

namespace {

TEST(SelectedFlags, EachIdLookedUp) {
  const app::Selection selection{3, 7, 42};
  const std::array<std::uint64_t, 5> ids{7, 1, 42, 42, 9};
  EXPECT_EQ(chrome::selected_flags(ids, selection), (std::vector<bool>{true, false, true, true, false}));
  EXPECT_EQ(chrome::selected_flags(ids, {}), (std::vector<bool>(5, false)));
}

}  // namespace
