/*
 * RateTable is driven with invented time points, so 60-second windows are tested without sleeping.
 * admit() answers Admitted, Wait or HeldOff for one service at a given moment, and an admitted
 * call uses up budget, so the order of calls matters within a test. The last test covers the
 * Retry-After header texts.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <variant>

#include "debrid/rate_table.h"

namespace {

using debrid::RateTable;
using debrid::ServiceKind;
using namespace std::chrono_literals;

const RateTable::Clock::time_point kStart{1000s};

TEST(RateTable, BudgetWindowPerService) {
  RateTable table;
  // Sends go out from 0 to 1190 ms. At 2 s the oldest is 2 s old, which leaves a wait of 60 - 2 =
  // 58 s.
  for (int i = 0; i < 120; ++i) {
    ASSERT_TRUE(std::holds_alternative<RateTable::Admitted>(table.admit(ServiceKind::real_debrid, kStart + i * 10ms)));
  }
  // The 121st waits until the oldest send is 60 s old; another service is not delayed meanwhile.
  auto d = table.admit(ServiceKind::real_debrid, kStart + 2s);
  ASSERT_TRUE(std::holds_alternative<RateTable::Wait>(d));
  EXPECT_EQ(std::get<RateTable::Wait>(d).wait, 58s);
  EXPECT_TRUE(std::holds_alternative<RateTable::Admitted>(table.admit(ServiceKind::all_debrid, kStart + 2s)));
  // Exactly 60 s frees the first send's place and no other, as the second went out 10 ms later.
  // This call takes it, so the next one has to wait.
  EXPECT_TRUE(std::holds_alternative<RateTable::Admitted>(table.admit(ServiceKind::real_debrid, kStart + 60s)));
  EXPECT_TRUE(std::holds_alternative<RateTable::Wait>(table.admit(ServiceKind::real_debrid, kStart + 60s)));
}

TEST(RateTable, HoldOffAfterRateLimit) {
  RateTable table;
  using K = debrid::DebridErrorKind;
  // An error other than too many requests starts no hold-off.
  table.hold_off_after_rate_limit(ServiceKind::premiumize, K::of(K::Code::ServiceDown), kStart);
  EXPECT_TRUE(std::holds_alternative<RateTable::Admitted>(table.admit(ServiceKind::premiumize, kStart)));

  table.hold_off_after_rate_limit(ServiceKind::premiumize, K::too_many_requests(30s), kStart);
  auto d = table.admit(ServiceKind::premiumize, kStart + 10s);
  ASSERT_TRUE(std::holds_alternative<RateTable::HeldOff>(d));
  EXPECT_EQ(std::get<RateTable::HeldOff>(d).left, 20s);
  EXPECT_TRUE(std::holds_alternative<RateTable::Admitted>(table.admit(ServiceKind::real_debrid, kStart + 10s)));
  // The end is exclusive: at exactly 30 s the service is free again.
  EXPECT_TRUE(std::holds_alternative<RateTable::Admitted>(table.admit(ServiceKind::premiumize, kStart + 30s)));

  // Without a wait from the service, the hold-off lasts 60 s.
  table.hold_off_after_rate_limit(ServiceKind::all_debrid, K::too_many_requests(std::nullopt), kStart);
  EXPECT_TRUE(std::holds_alternative<RateTable::HeldOff>(table.admit(ServiceKind::all_debrid, kStart + 59s)));
  EXPECT_TRUE(std::holds_alternative<RateTable::Admitted>(table.admit(ServiceKind::all_debrid, kStart + 60s)));
}

TEST(RateTable, HeldOffWinsOverUsedUpBudget) {
  RateTable table;
  // The sends come first and the hold-off after them; the answer must then be HeldOff, not Wait.
  for (int i = 0; i < 60; ++i) (void)table.admit(ServiceKind::premiumize, kStart);
  table.hold_off_after_rate_limit(ServiceKind::premiumize, debrid::DebridErrorKind::too_many_requests(5s), kStart);
  EXPECT_TRUE(std::holds_alternative<RateTable::HeldOff>(table.admit(ServiceKind::premiumize, kStart + 1s)));
}

TEST(RetryAfter, Forms) {
  struct Case {
    const char* header;
    std::optional<std::uint64_t> want;
  };
  // Blanks around the number and a single plus are accepted. The largest 64-bit value fits, and
  // one more gives nothing instead of wrapping round to 0. The date form of the header isn't read
  // as a delay.
  const Case cases[] = {
      {"30", 30},
      {"  15\t", 15},
      {"+15", 15},
      {"18446744073709551615", 18446744073709551615u},
      {"18446744073709551616", std::nullopt},
      {"", std::nullopt},
      {"-5", std::nullopt},
      {"++5", std::nullopt},
      {"Wed, 21 Oct 2026 07:28:00 GMT", std::nullopt},
      {"1 5", std::nullopt},
      {"5\x01", std::nullopt},
      {"abc", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(debrid::read_retry_after(c.header), c.want) << c.header;
}

}  // namespace
