#pragma once
// "address:port" as peers and saved routing nodes are written, an IPv6 address in brackets.

#include <libtorrent/address.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace torrent::internal {

// The address and a port of 1-65535; nothing for anything else (a name, a missing or bad port).
[[nodiscard]] std::optional<std::pair<lt::address, std::uint16_t>> parse_host_port(const std::string& text);

}  // namespace torrent::internal
