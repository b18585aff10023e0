#pragma once
// The local address the torrent session binds to when the user chose a network adapter.

#include <expected>
#include <optional>
#include <string>

namespace net {
class AdapterChoice;
}

namespace torrents {

// None without a choice; the adapter's IPv4 address (preferred) or else its IPv6 address as text;
// "the network adapter {adapter} is not connected" for an adapter without either or one that is
// not there.
[[nodiscard]] std::expected<std::optional<std::string>, std::string> adapter_bind_address(const net::AdapterChoice& choice);

}  // namespace torrents
