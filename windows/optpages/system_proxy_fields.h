#pragma once
// "Get System" on the proxy page: the desktop's proxy for web addresses (the environment's proxy
// variables, then the desktop's settings) read into the page's host and port fields. Pure apart
// from `system_proxy_fields`, which asks the system.
#include <optional>
#include <string>
#include <string_view>

namespace optpages {

struct ProxyFields {
  std::string host;
  std::string port;
  bool operator==(const ProxyFields&) const = default;
};

// The host and port of a proxy address text ("http://proxy.lan:3128/"): the scheme and a trailing
// path dropped, a login before "@" dropped, split at the last ":"; none without a port or a host.
[[nodiscard]] std::optional<ProxyFields> proxy_fields_of(std::string_view proxy_address);

// The system's proxy for web addresses, read afresh; none when it connects directly. Blocking: the
// desktop's settings may name a configuration script that is fetched.
[[nodiscard]] std::optional<ProxyFields> system_proxy_fields();

}  // namespace optpages
