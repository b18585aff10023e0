/*
 * Reads extra peer addresses from an environment variable, in off-screen mode only, and rewrites
 * each entry in one plain form. An entry that fails a check is dropped alone and the others stay.
 */
#include "app/torrent/lab_peers.h"

#include "core/ascii.h"
#include "core/utf8.h"

#include <asio/ip/address.hpp>

#include <charconv>
#include <cstdlib>
#include <optional>
#include <string>

namespace torrents {
namespace {

bool offscreen_mode() {
  static const bool on = [] {
    const char* value = std::getenv("VORQ_OFFSCREEN");
    return value != nullptr && std::string_view(value) == "1";
  }();
  return on;
}

std::optional<std::string> socket_address(std::string_view text) {
  // The last colon splits host from port, since an IPv6 host has colons of its own.
  const auto colon = text.rfind(':');
  if (colon == std::string_view::npos) return std::nullopt;
  std::string_view host = text.substr(0, colon);
  const std::string_view port_text = text.substr(colon + 1);
  const bool bracketed = host.size() >= 2 && host.front() == '[' && host.back() == ']';
  if (bracketed) host = host.substr(1, host.size() - 2);
  std::uint16_t port = 0;
  const auto [end, ec] = std::from_chars(port_text.data(), port_text.data() + port_text.size(), port);
  // The whole text must be a number that fits 16 bits: "80x" stops early and "65536" overflows, so
  // both are refused, while 0 passes.
  if (ec != std::errc{} || end != port_text.data() + port_text.size() || port_text.empty()) return std::nullopt;
  std::error_code bad;
  const auto address = asio::ip::make_address(std::string(host), bad);
  if (bad || address.is_v6() != bracketed) return std::nullopt;
  return address.is_v6() ? "[" + address.to_string() + "]:" + std::to_string(port)
                         : address.to_string() + ":" + std::to_string(port);
}

}  // namespace

std::vector<std::string> parse_lab_peers(std::string_view text) {
  std::vector<std::string> out;
  while (true) {
    const auto comma = text.find(',');
    // Without a comma the whole remainder is the last entry; an empty text has no colon and adds
    // nothing.
    if (auto peer = socket_address(ascii::trim(text.substr(0, comma)))) out.push_back(std::move(*peer));
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  return out;
}

std::vector<std::string> lab_peers() {
  if (!offscreen_mode()) return {};
  const char* value = std::getenv("VORQ_LAB_PEERS");
  if (value == nullptr || !utf8::valid(value)) return {};
  return parse_lab_peers(value);
}

}  // namespace torrents
