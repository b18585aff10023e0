/*
 * Makes pairing codes and judges the attempts to type them. new_code() opens a code; try_code()
 * checks the spacing per address, the code's life, the tries per address and then the digits, and
 * closes the code on success or on the twentieth failure. The caller supplies the time and the
 * locking, as nothing here locks.
 */
#include "remote/pairing.h"

#include <cstdio>

#include "remote/devices.h"

namespace remote {

namespace {
constexpr auto kLife = std::chrono::seconds(600);
constexpr auto kSpacing = std::chrono::seconds(1);
constexpr std::size_t kAddressCap = 256;
}  // namespace

std::string digits_only(std::string_view text) {
  std::string out;
  for (const char c : text)
    if (c >= '0' && c <= '9') out += c;
  return out;
}

// Bytes {0, 1, 0, ...} make the number 256 and so the code "00000256".
std::string code_from_bytes(const unsigned char (&bytes)[8]) {
  std::uint64_t n = 0;
  for (int i = 7; i >= 0; --i) n = (n << 8) | bytes[i];
  char buf[16];
  std::snprintf(buf, sizeof buf, "%08llu", static_cast<unsigned long long>(n % 100000000ULL));
  return buf;
}

std::string PairingState::new_code(Steady::time_point now) {
  const auto random = random_bytes(8);
  unsigned char bytes[8];
  std::copy(random.begin(), random.end(), bytes);
  current_ = PairingCode{.code = code_from_bytes(bytes), .until = now + kLife};
  paired_name_.reset();
  return current_->code;
}

PairOutcome PairingState::try_code(std::string_view typed, const asio::ip::address& client, Steady::time_point now) {
  using K = PairOutcome::Kind;
  // A refusal here leaves the stored time alone, so hurrying does not lengthen the wait.
  if (auto it = last_attempts_.find(client); it != last_attempts_.end() && now - it->second < kSpacing)
    return {K::too_soon};
  // Old entries are dropped only when the map is full; with 256 addresses inside one second, a
  // further one is refused rather than stored.
  if (last_attempts_.size() >= kAddressCap) {
    std::erase_if(last_attempts_, [&](const auto& entry) { return now - entry.second >= kSpacing; });
    if (last_attempts_.size() >= kAddressCap) return {K::too_soon};
  }
  last_attempts_[client] = now;
  if (!current_) return {K::no_code};
  if (now >= current_->until || current_->failures > 19) {
    current_.reset();
    return {K::no_code};
  }
  const std::uint8_t t = current_->tries.contains(client) ? current_->tries[client] : 0;
  if (t > 4) {
    const auto wait = std::chrono::ceil<std::chrono::seconds>(current_->until - now);
    return {.kind = K::locked_out, .left = 0, .wait = wait};
  }
  const std::string digits = digits_only(typed);
  // The size check keeps the index in range; diff collects the differences of all digits, with no
  // early exit at a wrong one.
  if (digits.size() == current_->code.size()) {
    unsigned char diff = 0;
    for (std::size_t i = 0; i < digits.size(); ++i) diff |= static_cast<unsigned char>(digits[i] ^ current_->code[i]);
    if (diff == 0) {
      current_.reset();
      return {K::paired};
    }
  }
  // Text of the wrong length counts as well. An address's first failure has t = 0 and leaves 4,
  // its fifth has t = 4 and leaves 0, and its sixth attempt is locked out.
  ++current_->failures;
  current_->tries[client] = static_cast<std::uint8_t>(t + 1);
  if (current_->failures >= 20) current_.reset();
  return {K::wrong_code, static_cast<std::uint8_t>(4 - t)};
}

void PairingState::clear() {
  current_.reset();
  paired_name_.reset();
}

PairingStatus PairingState::status(Steady::time_point now) const {
  PairingStatus out{.code = std::nullopt, .left = {}, .paired_name = paired_name_};
  if (current_ && now < current_->until) {
    out.code = current_->code;
    out.left = current_->until - now;
  }
  return out;
}

}  // namespace remote
