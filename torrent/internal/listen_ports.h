#pragma once
// The session's listen addresses and the port it moves to when its own is taken.

#include <cstdint>
#include <string>

namespace torrent::internal {

[[nodiscard]] bool is_loopback_text(const std::string& text);
// A port that TCP and UDP both have free on every address just now (the engine's sockets take it
// a moment later); 0 when none was found. The engine, asked for port 0, would keep the sockets it
// has.
[[nodiscard]] std::uint16_t free_port_for_both();
// The listen list with every entry's port replaced ("0.0.0.0:6881,[::]:6881" → port 0).
[[nodiscard]] std::string with_port(const std::string& interfaces, std::uint16_t port);
// "address:port", an IPv6 address in brackets.
[[nodiscard]] std::string listen_text(const std::string& address, std::uint16_t port);

}  // namespace torrent::internal
