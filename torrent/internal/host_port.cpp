/*
 * Splits the text at its last colon, since an IPv6 address holds colons itself, and strips one
 * pair of brackets.
 */
#include "torrent/internal/host_port.h"

namespace torrent::internal {

std::optional<std::pair<lt::address, std::uint16_t>> parse_host_port(const std::string& text) {
  const auto colon = text.rfind(':');
  if (colon == std::string::npos) return std::nullopt;
  std::string host = text.substr(0, colon);
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  lt::error_code ec;
  const auto address = lt::make_address(host, ec);
  if (ec) return std::nullopt;
  unsigned port = 0;
  for (const char c : text.substr(colon + 1)) {
    // Checking the limit at each digit keeps a long run of digits from overflowing: "65536" fails
    // at its last digit.
    if (c < '0' || c > '9' || (port = port * 10 + static_cast<unsigned>(c - '0')) > 65535) return std::nullopt;
  }
  if (port == 0) return std::nullopt;
  return std::pair{address, static_cast<std::uint16_t>(port)};
}

}  // namespace torrent::internal
