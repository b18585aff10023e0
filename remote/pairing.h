#pragma once
// Pairing codes: an eight-digit code lives 600 s and is used once; each client address may try
// once a second and five times per code (then it is told how long the code still lives), all
// addresses together twenty times. Held by the
// service under its pairing lock; the clock is passed in so tests can step it.

#include <asio/ip/address.hpp>

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "remote/pairing_status.h"

namespace remote {

struct PairingCode {
  std::string code;  // 8 ASCII digits
  Steady::time_point until{};
  std::map<asio::ip::address, std::uint8_t> tries{};
  std::uint8_t failures = 0;
};

struct PairOutcome {
  // locked_out: the address used its tries on this code; it may try again with a new code.
  enum class Kind : std::uint8_t { paired, wrong_code, no_code, too_soon, locked_out };
  Kind kind = Kind::no_code;
  std::uint8_t left = 0;        // for wrong_code
  std::chrono::seconds wait{};  // for locked_out: until the code ends, rounded up
  bool operator==(const PairOutcome&) const = default;
};

class PairingState {
 public:
  // A new code replaces the current one and clears the paired name; the attempt times stay.
  std::string new_code(Steady::time_point now);
  // The code as text (digits only are compared) from `client`.
  PairOutcome try_code(std::string_view typed, const asio::ip::address& client, Steady::time_point now);
  void set_paired_name(std::string name) { paired_name_ = std::move(name); }
  void clear();
  [[nodiscard]] PairingStatus status(Steady::time_point now) const;

 private:
  std::optional<PairingCode> current_;
  std::optional<std::string> paired_name_;
  std::map<asio::ip::address, Steady::time_point> last_attempts_;
};

// The ASCII digits of `text` in order.
[[nodiscard]] std::string digits_only(std::string_view text);
// The code for 8 random bytes (little-endian number modulo 10^8, zero-padded).
[[nodiscard]] std::string code_from_bytes(const unsigned char (&bytes)[8]);

}  // namespace remote
