#include "core/decimal_number.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>

namespace {

constexpr std::uint64_t kAll = std::numeric_limits<std::uint64_t>::max();

TEST(DecimalNumber, DigitsUpToTheBound) {
  struct Case {
    std::string_view text;
    std::uint64_t max;
    decimal::Plus plus;
    std::optional<std::uint64_t> value;
  };
  const Case cases[] = {
      {"0", kAll, decimal::Plus::allowed, 0},
      {"+42", kAll, decimal::Plus::allowed, 42},
      {"+42", kAll, decimal::Plus::refused, std::nullopt},
      {"18446744073709551615", kAll, decimal::Plus::allowed, kAll},
      {"18446744073709551616", kAll, decimal::Plus::allowed, std::nullopt},
      {"99999999999999999999999", kAll, decimal::Plus::allowed, std::nullopt},
      {"4294967295", 0xFFFFFFFFu, decimal::Plus::allowed, 0xFFFFFFFFu},
      {"4294967296", 0xFFFFFFFFu, decimal::Plus::allowed, std::nullopt},
      {"65535", 65535, decimal::Plus::allowed, 65535},
      {"65536", 65535, decimal::Plus::allowed, std::nullopt},
      {"0000000000000065535", 65535, decimal::Plus::allowed, 65535},
      {"7", 5, decimal::Plus::allowed, std::nullopt},
      {"5", 5, decimal::Plus::allowed, 5},
      {"", kAll, decimal::Plus::allowed, std::nullopt},
      {"+", kAll, decimal::Plus::allowed, std::nullopt},
      {"++1", kAll, decimal::Plus::allowed, std::nullopt},
      {"-1", kAll, decimal::Plus::allowed, std::nullopt},
      {" 1", kAll, decimal::Plus::allowed, std::nullopt},
      {"1 ", kAll, decimal::Plus::allowed, std::nullopt},
      {"1e3", kAll, decimal::Plus::allowed, std::nullopt},
      {"\xd9\xa3", kAll, decimal::Plus::allowed, std::nullopt},  // an Arabic-Indic digit
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(decimal::read_unsigned(c.text, c.max, c.plus), c.value);
  }
}

}  // namespace
