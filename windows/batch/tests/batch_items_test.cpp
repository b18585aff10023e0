/*
 * Checks the letter and number series at their edges: reversed ranges, the surrogate gap, the
 * highest code point, the largest 64-bit number and the width limit.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "windows/batch/batch_items.h"

namespace {

TEST(BatchItems, LettersAndNumbers) {
  EXPECT_EQ(batch::letter_items(U'a', U'c'), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(batch::letter_items(U'c', U'a'), std::vector<std::string>{});
  // The range spans 2050 code points, but the 2048 between its ends are surrogates, so two texts
  // remain.
  const auto around = batch::letter_items(0xD7FF, 0xE000);
  EXPECT_EQ(around, (std::vector<std::string>{"\uD7FF", "\uE000"}));
  EXPECT_EQ(batch::letter_items(0x10FFFF, 0x10FFFF).size(), 1U);

  struct Case {
    std::uint64_t first, last;
    std::uint32_t width;
    std::vector<std::string> items;
  };
  const std::vector<Case> cases{
      {8, 11, 2, {"08", "09", "10", "11"}},
      {98, 100, 0, {"98", "99", "100"}},
      {5, 4, 3, {}},
      {UINT64_MAX, UINT64_MAX, 1, {"18446744073709551615"}},
  };
  for (const auto& c : cases) EXPECT_EQ(batch::number_items(c.first, c.last, c.width), c.items) << c.first;
  // The width asked for, 100000, is cut to 65535 digits.
  EXPECT_EQ(batch::number_items(7, 7, 100000).front().size(), 65535U);
}

}  // namespace
