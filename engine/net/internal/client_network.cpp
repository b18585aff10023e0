/*
 * Puts the adapter choice and looked-up addresses into the forms the HTTP transport takes: an
 * interface setting in its config, and a text entry that ties a host and port to fixed addresses.
 */
#include "engine/net/internal/client_network.h"

namespace net {

std::expected<http::ClientConfig, AdapterError> apply_bind(http::ClientConfig config, const AdapterChoice& choice,
                                                         bool target_is_local) {
  // Tested before the local-target exception, so a name-only choice fails even for a target on
  // this computer.
  if (const auto* name = choice.name_only())
    return std::unexpected(adapter_down(*name));
  const auto* adapter = choice.adapter();
  // A local target stays unbound unless the adapter itself has bind_loopback set.
  if (adapter == nullptr || (target_is_local && !adapter->bind_loopback)) return config;
  // The transport can bind a device or an address, not both; the device decides the route.
  config.interface = "if!" + adapter->name;
  return config;
}

}  // namespace net

namespace dns {

std::string resolve_entry(std::string_view host, std::uint16_t port, const std::vector<asio::ip::address>& addresses) {
  std::string out(host);
  out += ':' + std::to_string(port) + ':';
  bool first = true;
  for (const auto& ip : addresses) {
    if (!first) out += ',';
    first = false;
    if (ip.is_v6()) {
      auto v6 = ip.to_v6();
      // Clearing the scope drops the "%" suffix from the text, so fe80::1%2 is written as
      // [fe80::1]. The brackets keep the address's colons apart from those that separate host,
      // port and list.
      v6.scope_id(0);
      out += '[' + v6.to_string() + ']';
    } else {
      out += ip.to_string();
    }
  }
  return out;
}

}  // namespace dns
