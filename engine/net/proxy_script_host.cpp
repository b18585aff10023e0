/*
 * Supplies two host functions for proxy scripts, a name lookup and the machine's own address, both
 * of which answer in IPv4 text and turn an exception into a fallback value.
 */
#include "engine/net/internal/proxy_script_host.h"

#include "engine/net/adapters.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <memory>
#include <system_error>

namespace pac {

std::string native_resolve(const std::string& host) noexcept {
  try {
    std::string_view bare = host;
    if (bare.size() >= 2 && bare.front() == '[' && bare.back() == ']') bare = bare.substr(1, bare.size() - 2);
    std::error_code ec;
    const auto literal = asio::ip::make_address(std::string(bare), ec);
    // A literal needs no lookup: IPv4 comes back as written without brackets, while "[::1]" is
    // stripped to "::1" and gives an empty result.
    if (!ec) return literal.is_v4() ? std::string(bare) : std::string();

    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;  // AF_INET would let the hosts file map ::1 to 127.0.0.1
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || found == nullptr) return {};
    // Frees the whole list on each way out, including when to_string throws.
    const std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> owner(found, &freeaddrinfo);
    for (const auto* a = found; a != nullptr; a = a->ai_next) {
      if (a->ai_family != AF_INET) continue;
      const auto* in = reinterpret_cast<const sockaddr_in*>(a->ai_addr);
      return asio::ip::address_v4(ntohl(in->sin_addr.s_addr)).to_string();
    }
    return {};
  } catch (...) {
    return {};
  }
}

std::string native_my_ip() noexcept {
  try {
    // No result, an IPv6 address or an exception here gives the loopback address instead.
    const auto local = net::local_address_for(asio::ip::make_address_v4("192.0.2.1"));
    if (local && local->is_v4()) return local->to_string();
    return "127.0.0.1";
  } catch (...) {
    return "127.0.0.1";
  }
}

}  // namespace pac
