/*
 * Cuts a proxy address down to host and port by plain text steps, for an address given or the one
 * the system names.
 */
#include "windows/optpages/system_proxy_fields.h"

#include "core/url.h"
#include "engine/net/system_proxy.h"

namespace optpages {

std::optional<ProxyFields> proxy_fields_of(std::string_view text) {
  if (const std::size_t scheme = text.find("://"); scheme != std::string_view::npos) text.remove_prefix(scheme + 3);
  if (const std::size_t path = text.find('/'); path != std::string_view::npos) text = text.substr(0, path);
  // The last "@" counts, so a password may contain one.
  if (const std::size_t at = text.rfind('@'); at != std::string_view::npos) text.remove_prefix(at + 1);
  const std::size_t colon = text.rfind(':');
  // Nothing before or after the colon is refused as well.
  if (colon == std::string_view::npos || colon == 0 || colon + 1 == text.size()) return std::nullopt;
  // An IPv6 address keeps its brackets; a colon inside them is no port.
  if (text.front() == '[' && text.substr(0, colon).find(']') == std::string_view::npos) return std::nullopt;
  return ProxyFields{std::string(text.substr(0, colon)), std::string(text.substr(colon + 1))};
}

std::optional<ProxyFields> system_proxy_fields() {
  // The system is asked per address, so a plain web address stands in for all of them.
  const auto probe = url::Url::parse("http://example.com/");
  if (!probe) return std::nullopt;
  const std::optional<std::string> proxy = net::system_proxy_for(*probe);
  if (!proxy) return std::nullopt;
  return proxy_fields_of(*proxy);
}

}  // namespace optpages
