/*
 * Decides which proxy, if any, applies to an address. Environment variables are asked first, the
 * desktop's list only when they name none, and no_proxy then has the last word over either source.
 * The rule takes its lookups as functions, so system_proxy_from works on whatever it is given,
 * while system_proxy_for plugs in the process environment and a cached desktop lookup.
 * proxy_uri_text wraps that for callers that hold plain text.
 */
#include "engine/net/system_proxy.h"
#include "core/ascii.h"

#include "engine/net/internal/desktop_proxy.h"
#include "engine/net/internal/recent_proxy_answers.h"
#include "engine/files/internal/unicode.h"

#include <asio/ip/address.hpp>
#include <asio/ip/network_v4.hpp>
#include <asio/ip/network_v6.hpp>

#include <cstdlib>
#include <initializer_list>

namespace net {
namespace {

// The first set, non-blank variable of the names.
std::optional<std::string> variable(const EnvLookup& env, std::initializer_list<std::string_view> names) {
  for (auto name : names) {
    auto value = env(name);
    if (!value) continue;
    const std::string_view trimmed = unicode::trim(*value);
    // A blank variable counts as unset and the search goes on: with http_proxy set to spaces and
    // HTTP_PROXY to "p:3128", the answer is "p:3128".
    if (!trimmed.empty()) return std::string(trimmed);
  }
  return std::nullopt;
}

std::optional<asio::ip::address> ip_of(std::string_view text) {
  // Brackets come off so that an IPv6 host written as "[::1]" reads as an address.
  if (text.starts_with('[') && text.ends_with(']')) text = text.substr(1, text.size() - 2);
  std::error_code ec;
  auto ip = asio::ip::make_address(std::string(text), ec);
  if (ec) return std::nullopt;
  return ip;
}

bool in_network(const asio::ip::address& ip, std::string_view cidr) {
  std::error_code ec;
  if (ip.is_v4()) {
    const auto net = asio::ip::make_network_v4(std::string(cidr), ec);
    return !ec && asio::ip::make_network_v4(ip.to_v4(), net.prefix_length()).canonical() == net.canonical();
  }
  const auto net = asio::ip::make_network_v6(std::string(cidr), ec);
  return !ec && asio::ip::make_network_v6(ip.to_v6(), net.prefix_length()).canonical() == net.canonical();
}

// One no_proxy entry: "*", a domain (".example.com" or "example.com" covers its subdomains), an
// IP address or an IP network in CIDR form.
bool entry_matches(std::string_view entry, std::string_view host) {
  if (entry == "*") return true;
  const auto host_ip = ip_of(host);
  // An entry with a slash is taken as a network and nothing else, so a host name can't match it.
  if (entry.find('/') != std::string_view::npos) return host_ip && in_network(*host_ip, entry);
  // Compared as addresses, not text, so "::1" also matches "[0:0:0:0:0:0:0:1]". An IP entry
  // doesn't go on to the suffix test below.
  if (const auto entry_ip = ip_of(entry)) return host_ip && *host_ip == *entry_ip;
  while (entry.starts_with('*') || entry.starts_with('.')) entry.remove_prefix(1);
  // An entry such as "*." is empty by now; going on would make it match a host that ends in a dot.
  if (entry.empty()) return false;
  return host == entry || (host.size() > entry.size() && host.ends_with(entry) &&
                           host[host.size() - entry.size() - 1] == '.');
}

bool bypassed(const EnvLookup& env, std::string_view host) {
  const auto list = variable(env, {"no_proxy", "NO_PROXY"});
  if (!list) return false;
  // Entries are compared with the host exactly, so upper case in the list is folded first.
  const std::string lowered = ascii::lower(*list);
  std::string_view rest = lowered;
  while (true) {
    const auto comma = rest.find(',');
    // For the last entry comma is npos and substr takes all that remains, so it is still tested
    // before the loop ends. Empty entries, as in "a,,b", are skipped.
    const std::string_view entry = unicode::trim(rest.substr(0, comma));
    if (!entry.empty() && entry_matches(entry, host)) return true;
    if (comma == std::string_view::npos) return false;
    rest.remove_prefix(comma + 1);
  }
}

// The variable that names the proxy for the address's scheme, if any.
std::optional<std::string> environment_proxy(const url::Url& address, const EnvLookup& env) {
  std::optional<std::string> proxy;
  if (address.scheme() == "http") {
    // Under CGI, HTTP_PROXY is the client's "Proxy:" request header, not a setting.
    const bool cgi = env("REQUEST_METHOD").has_value();
    proxy = cgi ? variable(env, {"http_proxy"}) : variable(env, {"http_proxy", "HTTP_PROXY"});
  }
  if (address.scheme() == "https") proxy = variable(env, {"https_proxy", "HTTPS_PROXY"});
  // The fallback for http and https, and the only source for other schemes.
  if (!proxy) proxy = variable(env, {"all_proxy", "ALL_PROXY"});
  return proxy;
}

std::string with_scheme(std::string proxy) {
  if (proxy.find("://") == std::string::npos) proxy.insert(0, "http://");
  return proxy;
}

constexpr std::string_view kDesktopSchemes[] = {"http", "https", "socks4", "socks4a", "socks5", "socks5h"};

std::optional<std::string> process_env(std::string_view name) {
  // getenv needs a terminated string, which a string_view doesn't promise, hence the copy.
  const char* value = std::getenv(std::string(name).c_str());
  if (!value) return std::nullopt;
  return std::string(value);
}

}  // namespace

std::optional<std::string> system_proxy_from(const url::Url& address, const EnvLookup& env) {
  // An empty DesktopLookup tests false in the overload below, which then skips the desktop step.
  return system_proxy_from(address, env, DesktopLookup{});
}

std::optional<std::string> system_proxy_from(const url::Url& address, const EnvLookup& env,
                                             const DesktopLookup& desktop) {
  if (address.host().empty()) return std::nullopt;
  auto proxy = environment_proxy(address, env);
  if (!proxy && desktop) proxy = proxy_from_desktop_answer(desktop(address.href()));
  // The bypass list is read only once a proxy has been found, whichever source it came from.
  if (!proxy || bypassed(env, address.host())) return std::nullopt;
  return with_scheme(std::move(*proxy));
}

std::optional<std::string> proxy_from_desktop_answer(const std::vector<std::string>& answer) {
  for (const auto& entry : answer) {
    const auto colon = entry.find("://");
    if (colon == std::string::npos) continue;
    const std::string scheme = ascii::lower(std::string_view(entry).substr(0, colon));
    if (scheme == "direct") return std::nullopt;
    if (scheme == "socks") return "socks5" + entry.substr(colon);
    for (auto known : kDesktopSchemes)
      if (scheme == known) return entry;
  }
  return std::nullopt;
}

std::optional<std::string> system_proxy_for(const url::Url& address) {
  // Static, so that answers outlast one call and are shared by all callers.
  static RecentProxyAnswers recent;
  const EnvLookup env = &process_env;
  // The cache key leaves out the path, so two addresses on one server share an answer although the
  // desktop is asked with the full text of the first. A scheme with no known port uses 0.
  const std::string server = std::string(address.scheme()) + "://" + std::string(address.host()) + ":" +
                             std::to_string(address.port_or_default().value_or(0));
  const DesktopLookup desktop = [&server](const std::string& text) {
    return recent.answer(server, RecentProxyAnswers::Clock::now(), [&text] { return desktop_proxies(text); });
  };
  return system_proxy_from(address, env, desktop);
}

std::optional<std::string> proxy_uri_text(std::string_view address) {
  const auto parsed = url::Url::parse(address);
  if (!parsed) return std::nullopt;
  auto proxy = system_proxy_for(*parsed);
  if (!proxy) return std::nullopt;
  // Parsing again gives the printed form; a setting that doesn't parse, or has no host, is
  // returned unchanged.
  if (const auto printed = url::Url::parse(*proxy); printed && !printed->host().empty()) return printed->href();
  return proxy;
}

}  // namespace net
