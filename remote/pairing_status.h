#pragma once
// What the pairing window reads of the current pairing code.

#include <chrono>
#include <optional>
#include <string>

namespace remote {

using Steady = std::chrono::steady_clock;

struct PairingStatus {
  std::optional<std::string> code;  // while a code is open and not expired
  Steady::duration left{};
  std::optional<std::string> paired_name;  // the device that paired with the last code
};

}  // namespace remote
