// The number boxes' text rules: digits only and no more of them than the largest value has, the
// value a text stands for held in range (what leaving a box puts back), validity (the error frame)
// and the steps of the keys and the up-down buttons.
#include "ui/controls/number_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace {

constexpr std::int64_t kMin64 = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kMax64 = std::numeric_limits<std::int64_t>::max();

TEST(NumberText, DigitsOnlyCutToTheLargestValue) {
  EXPECT_EQ(winui::digits_only("12a3", 999), "123");
  EXPECT_EQ(winui::digits_only("1234", 999), "123");
  EXPECT_EQ(winui::digits_only("-+65536", 65535), "65536");
  EXPECT_EQ(winui::digits_only("", 99), "");
}

TEST(NumberText, LeavingTheBoxPutsBackAClampedNumber) {
  struct Case {
    const char* text;
    std::int64_t min, max, want;
  };
  const Case cases[] = {
      {"", 1, 999, 1},
      {"+", 1, 999, 1},
      {"-", 1, 999, 1},
      {"0", 1, 999, 1},
      {"1000", 1, 999, 999},
      {"+42", 1, 999, 42},
      {"4x2", 1, 999, 1},
      {"-5", 1, 999, 1},
      {"18446744073709551616", 1, 999, 1},  // more than 64 bits
      {"18446744073709551615", 1, 999, 999},
      {"7", -10, -5, -5},
      {"9223372036854775808", kMin64, kMax64, kMax64},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(winui::parse_clamped_number(c.text, c.min, c.max), c.want);
  }
}

TEST(NumberText, ValidTextsAreNumbersInRange) {
  EXPECT_TRUE(winui::valid_number("5", 1, 9));
  EXPECT_TRUE(winui::valid_number("+5", 1, 9));
  EXPECT_FALSE(winui::valid_number("", 1, 9));
  EXPECT_FALSE(winui::valid_number("0", 1, 9));
  EXPECT_FALSE(winui::valid_number("10", 1, 9));
  EXPECT_FALSE(winui::valid_number("-5", -9, 9));
}

TEST(NumberText, StepsStayInRange) {
  struct Case {
    const char* name;
    const char* text;
    std::int64_t step, min, max;
    bool minus;
    std::int64_t want;
  };
  const Case cases[] = {
      {"empty box, Up", "", 1, 1, 999, false, 2},
      {"empty box, Down", "", -1, 1, 999, false, 1},
      {"Page Up near the top", "995", 10, 1, 999, false, 999},
      {"Down at the minimum", "1", -1, 1, 999, false, 1},
      {"a signed text for the buttons", "-3", 1, -5, 5, true, -2},
      {"a lone sign reads as min", "-", 1, -5, 5, true, -4},
      {"no overflow", "9223372036854775807", 1, kMin64, kMax64, false, kMax64},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(winui::stepped_value(c.text, c.step, c.min, c.max, c.minus), c.want);
  }
}

}  // namespace
