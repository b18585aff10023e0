#include "app/intake/net_choices.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "app/dns/dns_form_check.h"
#include "texts/ui_language.h"
#include "core/ascii.h"
#include "core/url.h"
#include "engine/net/dns_providers.h"
#include "feeds/proxy_script/script_fetch.h"
#include "i18n/placeholders.h"
#include "ipc/capture_rules.h"

namespace settings {
namespace {

std::string_view strip_slashes(std::string_view path) {
  while (path.starts_with('/')) path.remove_prefix(1);
  return path;
}

// `prefix` covers whole segments at the start of `path` (both without leading slashes).
bool is_segment_prefix(std::string_view prefix, std::string_view path) {
  if (prefix.empty()) return true;
  if (!path.starts_with(prefix)) return false;
  return prefix.size() == path.size() || prefix.back() == '/' || path[prefix.size()] == '/';
}

struct ScriptCache {
  std::mutex mu;
  std::map<std::string, std::string, std::less<>> scripts;
};
ScriptCache& script_cache() {
  static ScriptCache cache;
  return cache;
}

// Whether a site entry (a login's server, a connection exception) names the address's server: by
// its host, or by its host and port when the entry carries one ("files.example:8080"; the port
// the scheme uses when the address gives none).
bool server_matches(const std::string& host, const url::Url& address, std::string_view entry) {
  if (capture::host_matches_site(host, entry)) return true;
  const auto port = address.port_or_default();
  return port && capture::host_matches_site(host + ":" + std::to_string(*port), entry);
}

// The browser's proxy as a hand-off carries it. A login in it ("http://user:password@host:port",
// percent-encoded) is taken apart: the engine hands it to the proxy, and the address it names in
// messages and errors never holds it.
download::ProxyManual browser_proxy(std::string_view text) {
  download::ProxyManual manual{.url = std::string(text), .login = std::nullopt, .http = true, .https = true};
  const auto authority = text.find("://");
  const auto at = text.rfind('@');
  if (authority == std::string_view::npos || at == std::string_view::npos || at < authority) return manual;
  const std::string_view userinfo = text.substr(authority + 3, at - authority - 3);
  const auto split = userinfo.find(':');
  manual.login = download::ProxyLogin{
      .user = url::percent_decode(userinfo.substr(0, split)),
      .password = split == std::string_view::npos ? std::string() : url::percent_decode(userinfo.substr(split + 1))};
  manual.url = std::string(text.substr(0, authority + 3)) + std::string(text.substr(at + 1));
  return manual;
}

download::ProxySetting keys_without_proxy(const Settings& s) {
  if (s.proxy_from_browser) return download::ProxySystem{};
  return download::ProxyNone{};
}

}  // namespace

std::optional<Login> site_login_for(const Settings& s, const url::Url& address) {
  const std::string host = ascii::lower(address.host());
  const std::string_view path = strip_slashes(address.path());
  for (const auto& login : s.site_logins) {
    std::string_view site = ascii::trim(login.site);
    if (const auto scheme = site.find("://"); scheme != std::string_view::npos) site.remove_prefix(scheme + 3);
    const auto slash = site.find('/');
    const std::string_view host_part = site.substr(0, slash);
    const std::string_view path_part = slash == std::string_view::npos ? std::string_view{} : site.substr(slash);
    if (!server_matches(host, address, host_part)) continue;
    if (!is_segment_prefix(strip_slashes(path_part), path)) continue;
    return Login{.user = login.user, .password = login.password};
  }
  return std::nullopt;
}

std::uint32_t connections_for(const Settings& s, const url::Url& address) {
  const std::string host = ascii::lower(address.host());
  std::uint32_t count = s.max_connections;
  if (!host.empty()) {
    const auto hit = std::find_if(s.conn_exceptions.begin(), s.conn_exceptions.end(),
                                  [&](const ConnectionException& e) { return server_matches(host, address, e.server); });
    if (hit != s.conn_exceptions.end()) count = hit->count;
  }
  return std::clamp<std::uint32_t>(count, 1, s.many_connections ? 128 : 32);
}

download::ProxySetting proxy_setting(const Settings& s) {
  switch (s.proxy_mode) {
    case 1: return download::ProxySystem{};
    case 2: {
      // Looked up under the same key the fetch stored it with (Unicode white space trimmed).
      if (auto script = cached_proxy_script(pacfetch::script_address(s.proxy_script)))
        return download::ProxyPac{.script = std::move(*script)};
      return download::ProxySystem{};
    }
    case 3: {
      const std::string_view host = ascii::trim(s.proxy_host);
      if (host.empty()) return keys_without_proxy(s);
      download::ProxyManual manual;
      manual.url = host.find("://") != std::string_view::npos ? std::string(host) : "http://" + std::string(host);
      if (const std::string_view port = ascii::trim(s.proxy_port); !port.empty()) manual.url += ":" + std::string(port);
      if (!s.proxy_user.empty()) manual.login = download::ProxyLogin{.user = s.proxy_user, .password = s.proxy_pass};
      manual.http = s.proxy_http;
      manual.https = s.proxy_https;
      return manual;
    }
    default: return keys_without_proxy(s);
  }
}

download::ProxySetting proxy_for_request(const Settings& s, const ipc::LaunchRequest& handoff) {
  if (s.proxy_from_browser) {
    if (handoff.proxy) return browser_proxy(*handoff.proxy);
    if (handoff.proxy_pac) return download::ProxyPac{.script = *handoff.proxy_pac};
  }
  return proxy_setting(s);
}

void remember_proxy_script(std::string_view address, std::string script) {
  auto& cache = script_cache();
  std::lock_guard lock(cache.mu);
  cache.scripts.insert_or_assign(std::string(address), std::move(script));
}

std::optional<std::string> cached_proxy_script(std::string_view address) {
  auto& cache = script_cache();
  std::lock_guard lock(cache.mu);
  const auto hit = cache.scripts.find(address);
  if (hit == cache.scripts.end()) return std::nullopt;
  return hit->second;
}

void forget_proxy_script(std::string_view address) {
  auto& cache = script_cache();
  std::lock_guard lock(cache.mu);
  if (const auto hit = cache.scripts.find(address); hit != cache.scripts.end()) cache.scripts.erase(hit);
}

dns::DnsConfig dns_config(const Settings& s) {
  const options::DnsFormKeys keys{s.dns_mode, s.dns_provider, s.dns_servers, s.dns_tls_name,
                                  s.dns_doh_url, s.dns_nextdns_id, s.dns_fallback};
  return options::check_dns_form(keys).value_or(dns::DnsConfig{});
}

}  // namespace settings
