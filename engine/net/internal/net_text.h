#pragma once
// Small readers shared by the settings texts of adapters and DNS servers.

#include <asio/ip/address.hpp>

#include <optional>
#include <string_view>

namespace net_text {

// An IPv4 or IPv6 address in its printed form (IPv6 without brackets); nothing otherwise.
[[nodiscard]] std::optional<asio::ip::address> parse_ip(std::string_view text);

}  // namespace net_text
