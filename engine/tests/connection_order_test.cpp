/*
 * Checks that sort_connections orders rows by connection number and is stable, using `received` to
 * tell rows with equal numbers apart.
 */
#include <gtest/gtest.h>

#include "engine/connection_order.h"

namespace {

TEST(ConnectionOrder, RowsGoByConnectionNumberKeepingTheirOrderForEqualOnes) {
  std::vector<download::ConnectionInfo> rows{
      {.received = 1, .number = 3}, {.received = 2, .number = 0}, {.received = 3, .number = 4'000'000'000U},
      {.received = 4, .number = 1}, {.received = 5, .number = 0},
  };
  download::sort_connections(rows);
  std::vector<std::pair<std::uint32_t, std::uint64_t>> got;
  for (const auto& r : rows) got.emplace_back(r.number, r.received);
  // 4'000'000'000 doesn't fit a signed 32-bit integer, so a signed comparison would put it first.
  EXPECT_EQ(got, (std::vector<std::pair<std::uint32_t, std::uint64_t>>{
                     {0, 2}, {0, 5}, {1, 4}, {3, 1}, {4'000'000'000U, 3}}));
}

}  // namespace
