/*
 * Builds download options for one target from the DNS settings and the adapter choice. Without an
 * adapter the proxy is left to the client. With one, the target is checked against the adapter
 * first, then the system proxy is looked up once and written into the options. The first check
 * that fails ends the build with its adapter error.
 */
#include "engine/net/own_client.h"

#include "core/url.h"
#include "engine/net/internal/net_text.h"
#include "engine/net/system_proxy.h"

#include <asio/ip/address.hpp>

namespace net {
namespace {

std::string choice_label(const AdapterChoice& adapter) {
  if (const auto* a = adapter.adapter()) return a->label;
  if (const auto* name = adapter.name_only()) return *name;
  return {};
}

// The host of a proxy's URI text without its brackets; empty when it does not read.
std::string proxy_host(const std::string& text) {
  const auto parsed = url::Url::parse(text);
  if (!parsed) return {};
  // parse_ip takes IPv6 without brackets, so "[::1]" has to become "::1" first.
  std::string_view host = parsed->host();
  while (host.starts_with('[')) host.remove_prefix(1);
  while (host.ends_with(']')) host.remove_suffix(1);
  return std::string(host);
}

}  // namespace

std::expected<download::DownloadOptions, AdapterError> build_client(const dns::DnsConfig& dns,
                                                                   const AdapterChoice& adapter,
                                                                   std::string_view target) {
  // The overload below treats an empty lookup as no proxy, so the real one is passed explicitly.
  const SystemProxyLookup lookup = &proxy_uri_text;
  return build_client(dns, adapter, target, lookup);
}

std::expected<download::DownloadOptions, AdapterError> build_client(const dns::DnsConfig& dns,
                                                                   const AdapterChoice& adapter,
                                                                   std::string_view target,
                                                                   const SystemProxyLookup& system_proxy) {
  download::DownloadOptions options = download::default_options();
  options.dns = dns;
  options.adapter = adapter;
  if (adapter.is_none()) {
    options.proxy = download::ProxySystem{};
    return options;
  }
  // The target is parsed only after the no-adapter return, so unreadable text is an error only
  // when an adapter is chosen.
  const auto address = url::Url::parse(target);
  if (!address) return std::unexpected(adapter_down(choice_label(adapter)));
  if (auto ok = bind_for_host(adapter, *address); !ok) return std::unexpected(ok.error());

  const auto proxy = system_proxy ? system_proxy(target) : std::nullopt;
  if (!proxy) {
    // Set explicitly, because the answer "no proxy" is already known here and the client should
    // not detect one itself.
    options.proxy = download::ProxyNone{};
    return options;
  }
  // Only a literal IP can be compared with the adapter's addresses; a host name, or text that does
  // not parse, skips this check.
  if (const auto ip = net_text::parse_ip(proxy_host(*proxy))) {
    // Must come before the next line, which dereferences adapter() and needs a choice with full
    // details.
    if (const auto* name = adapter.name_only()) return std::unexpected(adapter_down(*name));
    if (!adapter_reaches(*adapter.adapter(), *ip)) return std::unexpected(adapter_family(adapter.adapter()->label, *ip));
  }
  // For both schemes, so the client builder applies the loopback exemption of the proxy's host.
  options.proxy = download::ProxyManual{.url = *proxy, .http = true, .https = true};
  return options;
}

}  // namespace net
