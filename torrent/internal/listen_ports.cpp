/*
 * Helpers for listen addresses, most of them plain text work; free_port_for_both opens real
 * sockets to find its port.
 */
#include "torrent/internal/listen_ports.h"

#include <libtorrent/address.hpp>
#include <libtorrent/error_code.hpp>

#include <fmt/format.h>

#include <algorithm>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace torrent::internal {

bool is_loopback_text(const std::string& text) {
  lt::error_code ec;
  // Only a literal address can be loopback here: a host name such as "localhost" doesn't parse and
  // gives false.
  const auto address = lt::make_address(text, ec);
  return !ec && address.is_loopback();
}

std::uint16_t free_port_for_both() {
  for (int attempt = 0; attempt < 20; ++attempt) {
    const int udp = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    const int tcp = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    std::uint16_t port = 0;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    socklen_t length = sizeof address;
    // UDP binds port 0, so the system picks a port; getsockname writes it into address, and TCP
    // then tries that same port. If TCP can't have it, both sockets are closed and the next
    // attempt starts anew.
    if (udp >= 0 && tcp >= 0 && ::bind(udp, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(udp, reinterpret_cast<sockaddr*>(&address), &length) == 0 &&
        ::bind(tcp, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
      port = ntohs(address.sin_port);
    }
    if (udp >= 0) ::close(udp);
    if (tcp >= 0) ::close(tcp);
    if (port != 0) return port;
  }
  return 0;
}

std::string with_port(const std::string& interfaces, std::uint16_t port) {
  std::string out;
  std::size_t at = 0;
  while (at <= interfaces.size()) {
    const std::size_t comma = std::min(interfaces.find(',', at), interfaces.size());
    const std::string_view entry = std::string_view(interfaces).substr(at, comma - at);
    const std::size_t colon = entry.rfind(':');
    if (!out.empty()) out += ',';
    out += colon == std::string_view::npos ? std::string(entry) : std::string(entry.substr(0, colon + 1)) + std::to_string(port);
    at = comma + 1;
  }
  return out;
}

std::string listen_text(const std::string& address, std::uint16_t port) {
  return address.find(':') != std::string::npos ? fmt::format("[{}]:{}", address, port)
                                                : fmt::format("{}:{}", address, port);
}

}  // namespace torrent::internal
