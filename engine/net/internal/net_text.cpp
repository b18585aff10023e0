/*
 * Reads IP address text with Asio's error-code overload, so bad text yields nothing rather than an
 * exception.
 */
#include "engine/net/internal/net_text.h"

#include <string>
#include <system_error>

namespace net_text {

std::optional<asio::ip::address> parse_ip(std::string_view text) {
  std::error_code ec;
  auto ip = asio::ip::make_address(std::string(text), ec);
  if (ec) return std::nullopt;
  return ip;
}

}  // namespace net_text
