#pragma once
// Extra peers every torrent download connects to in the off-screen test mode (VORQ_OFFSCREEN=1),
// read from VORQ_LAB_PEERS: "address:port" entries ("[v6]:port" for IPv6) separated by commas.
// Compiled into the test executable only; the program reads neither variable.

#include <string>
#include <string_view>
#include <vector>

namespace torrents {

// The entries that read as socket addresses, in their order, as "address:port" texts the session
// takes; blanks around an entry are ignored, anything else that does not read is skipped.
[[nodiscard]] std::vector<std::string> parse_lab_peers(std::string_view text);

// Empty unless the off-screen test mode is on (read once per process).
[[nodiscard]] std::vector<std::string> lab_peers();

}  // namespace torrents
