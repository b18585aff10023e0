#pragma once
// The client settings of the program's own requests (update checks, tool releases and downloads,
// site reachability checks): the engine's resolver for the DNS settings, and the chosen network
// adapter with the system's proxy made explicit, so that the adapter's binding rule also covers
// the proxy's address. The settings are a download client's options; the caller sets the user
// agent and time-outs, then builds the client with download::build_standalone_client.

#include "engine/net/adapters.h"
#include "engine/net/dns_config.h"
#include "engine/download.h"

#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace net {

// The system's proxy for an address text (net::proxy_uri_text unless replaced in tests).
using SystemProxyLookup = std::function<std::optional<std::string>(std::string_view address)>;

// Without an adapter: the system proxy is detected for each address by the client itself. With
// one: Down for a name-only choice or a target that does not read (labelled with the adapter),
// the binding rule's error for an IP target, Family (with the proxy's address) when the system
// proxy is an IP literal the adapter can't reach; otherwise the system proxy, if any, is set for
// every request, and the client leaves through the adapter unless its first hop (the proxy, else
// the target) is on this computer. A system proxy text that does not read is kept as it is: the
// client builder refuses it, so the user sees the error. Pure apart from the system proxy lookup;
// any thread.
[[nodiscard]] std::expected<download::DownloadOptions, AdapterError> build_client(const dns::DnsConfig& dns,
                                                                                 const AdapterChoice& adapter,
                                                                                 std::string_view target);
[[nodiscard]] std::expected<download::DownloadOptions, AdapterError> build_client(
    const dns::DnsConfig& dns, const AdapterChoice& adapter, std::string_view target,
    const SystemProxyLookup& system_proxy);

}  // namespace net
