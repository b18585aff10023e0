#pragma once
// What the engine learnt of a server, as the list keeps it and the where-from line shows it.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>

#include "engine/http/server.h"
#include "store/list_records.h"

namespace app {

// The round trip in whole milliseconds, at most the largest 32-bit count.
[[nodiscard]] inline store::ServerInfo server_record_of(const server::ServerSnapshot& seen) {
  store::ServerInfo out;
  out.ip = seen.address;
  if (seen.round_trip) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(*seen.round_trip).count();
    out.rtt_ms = static_cast<std::uint32_t>(std::clamp<std::int64_t>(ms, 0, 4294967295LL));
  }
  out.proxied = seen.proxied;
  if (seen.cdn) out.cdn = std::string(*seen.cdn);
  return out;
}

}  // namespace app
