/*
 * Decides from a raw socket address whether the peer is this machine, and gives the loopback
 * window limit only then.
 */
#include "engine/net/receive_window.h"

#include "engine/net/adapters.h"

#include <netinet/in.h>

#include <algorithm>

namespace net {

std::optional<int> receive_window_clamp(const sockaddr* address, socklen_t length) {
  if (!address) return std::nullopt;
  bool loopback = false;
  // The length is checked before the cast, so an address too short for its family counts as not
  // loopback instead of being read past its end.
  if (address->sa_family == AF_INET && length >= static_cast<socklen_t>(sizeof(sockaddr_in))) {
    const auto* v4 = reinterpret_cast<const sockaddr_in*>(address);
    loopback = is_loopback_address(asio::ip::address_v4(ntohl(v4->sin_addr.s_addr)));
  } else if (address->sa_family == AF_INET6 && length >= static_cast<socklen_t>(sizeof(sockaddr_in6))) {
    const auto* v6 = reinterpret_cast<const sockaddr_in6*>(address);
    asio::ip::address_v6::bytes_type bytes;
    std::copy_n(v6->sin6_addr.s6_addr, bytes.size(), bytes.begin());
    const asio::ip::address_v6 ip(bytes);
    loopback = ip.is_v4_mapped() ? is_loopback_address(asio::ip::make_address_v4(asio::ip::v4_mapped, ip))
                                 : is_loopback_address(ip);
  }
  if (!loopback) return std::nullopt;
  return kLoopbackReceiveWindow;
}

}  // namespace net
