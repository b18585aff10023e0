/*
 * Drives PairingState and code_from_bytes directly, with no sockets or router. Most tests take one
 * Steady time and pass it, plus offsets, to new_code, try_code and status, so expiry and spacing
 * are stepped through without sleeping. Tries are counted per client address and per code, so the
 * addresses chosen decide which limit a test reaches.
 */
#include "remote/pairing.h"

#include <gtest/gtest.h>

namespace {

using remote::PairOutcome;
using K = PairOutcome::Kind;
using namespace std::chrono_literals;

const auto kA = asio::ip::make_address("192.168.1.10");
const auto kB = asio::ip::make_address("192.168.1.11");

TEST(Pairing, CodeFromBytesKeepsLeadingZeros) {
  // The result 7 needs the first byte to be the least significant; read the other way round, 7 *
  // 2^56 ends in 65495552.
  const unsigned char seven[8] = {7, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(remote::code_from_bytes(seven), "00000007");
  const unsigned char big[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(remote::code_from_bytes(big), "09551615");  // 2^64-1 mod 10^8
}

TEST(Pairing, CodeTypedWithSeparatorsPairsOnce) {
  remote::PairingState state;
  auto now = remote::Steady::now();
  const auto code = state.new_code(now);
  ASSERT_EQ(code.size(), 8U);
  const std::string typed = code.substr(0, 4) + " - " + code.substr(4);
  EXPECT_EQ(state.try_code(typed, kA, now), (PairOutcome{K::paired}));
  state.set_paired_name("Phone");
  // Pairing used the code up. Two seconds on, the one-second spacing cannot hide that as too_soon.
  EXPECT_EQ(state.try_code(code, kA, now + 2s), (PairOutcome{K::no_code}));
  EXPECT_EQ(state.status(now + 2s).paired_name, "Phone");
}

TEST(Pairing, TriesPerAddressAndTooSoon) {
  remote::PairingState state;
  auto now = remote::Steady::now();
  const auto code = state.new_code(now);
  const std::string wrong = code.substr(0, 7);  // one digit missing
  // Counted tries fall at 0 to 4 s. The one 500 ms after each costs nothing and does not restart
  // the spacing.
  for (int left = 4; left >= 0; --left) {
    EXPECT_EQ(state.try_code(wrong, kA, now), (PairOutcome{K::wrong_code, static_cast<std::uint8_t>(left)}));
    EXPECT_EQ(state.try_code(wrong, kA, now + 500ms), (PairOutcome{K::too_soon}));
    now += 1s;
  }
  // Even the right code: no tries left for this address, which is told how long the code lives.
  EXPECT_EQ(state.try_code(code, kA, now), (PairOutcome{.kind = K::locked_out, .left = 0, .wait = 595s}));
  // Now is 5 s after the code was made: 600 - 6.5 = 593.5 s, rounded up to 594.
  EXPECT_EQ(state.try_code(code, kA, now + 1500ms), (PairOutcome{.kind = K::locked_out, .left = 0, .wait = 594s}));
  EXPECT_EQ(state.try_code(code, kB, now), (PairOutcome{K::paired}));
}

TEST(Pairing, TwentyWrongTriesEndTheCode) {
  remote::PairingState state;
  auto now = remote::Steady::now();
  state.new_code(now);
  for (int i = 0; i < 20; ++i) {
    const auto client = asio::ip::make_address("10.0.0." + std::to_string(i / 5 + 1));
    EXPECT_EQ(state.try_code("x", client, now + std::chrono::seconds(i)).kind, K::wrong_code);
  }
  EXPECT_EQ(state.try_code("x", asio::ip::make_address("10.0.1.1"), now + 30s), (PairOutcome{K::no_code}));
}

TEST(Pairing, ExpiryAndNewCodeClearsName) {
  remote::PairingState state;
  const auto now = remote::Steady::now();
  state.new_code(now);
  EXPECT_TRUE(state.status(now + 599s).code.has_value());
  EXPECT_FALSE(state.status(now + 600s).code.has_value());
  EXPECT_EQ(state.try_code("1", kA, now + 600s), (PairOutcome{K::no_code}));
  state.set_paired_name("x");
  state.new_code(now);
  EXPECT_FALSE(state.status(now).paired_name.has_value());
}

TEST(Pairing, ManyAddressesAtOnceAreTooSoon) {
  remote::PairingState state;
  const auto now = remote::Steady::now();
  // No code exists here; 256 distinct addresses fill the table of recent tries, so even the unseen
  // kA must wait.
  for (int i = 0; i < 256; ++i)
    state.try_code("1", asio::ip::make_address("10.1." + std::to_string(i / 250) + "." + std::to_string(i % 250)), now);
  EXPECT_EQ(state.try_code("1", kA, now), (PairOutcome{K::too_soon}));
  EXPECT_EQ(state.try_code("1", kA, now + 1s), (PairOutcome{K::no_code}));
}

}  // namespace
