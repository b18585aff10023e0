#pragma once
// One connection limit the engine learned for a server by itself, as the settings pages show it.

#include <cstdint>
#include <string>

namespace hosts {

struct LearnedLimit {
  std::string host;  // as the downloads recorded it
  std::uint32_t connections = 0;
  bool operator==(const LearnedLimit&) const = default;
};

}  // namespace hosts
