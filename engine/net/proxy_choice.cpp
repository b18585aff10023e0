/*
 * Turns a proxy setting into a plan for the client and, later, a plan into the proxy for one
 * address. choose_proxy lets decide() pick by setting, checking the proxy against the adapter on
 * the way, and then rejects a fixed address that can't be read. A script without a usable entry
 * falls back to the system's choice, with the reason recorded in the decision. proxy_for applies
 * the finished plan to each address, asking the system again only for a System plan. Both get
 * outside answers through ProxySources.
 */
#include "engine/net/proxy_choice.h"

#include "core/ascii.h"
#include "core/log.h"
#include "engine/http/internal/client_error.h"
#include "engine/net/internal/client_network.h"
#include "engine/net/internal/net_text.h"
#include "engine/net/proxy_script.h"
#include "engine/net/system_proxy.h"

#include <algorithm>

namespace download {
namespace {

constexpr std::string_view kProxySchemes[] = {"http", "https", "socks4", "socks4a", "socks5", "socks5h"};

// Whether a proxy may be used through the adapter. A proxy on this computer sets `proxy_local`
// when `mark` is set; host names pass (their addresses are checked once resolved).
std::expected<void, net::AdapterError> check_proxy_reach(std::string_view text, bool mark,
                                                         const net::AdapterChoice& adapter, bool& proxy_local) {
  const auto parsed = url::Url::parse(text);
  // Unreadable text passes, since this function judges reach only; choose_proxy checks afterwards
  // whether the address of a fixed plan reads.
  if (!parsed) return {};
  const auto host = parsed->host_unbracketed();
  // Tested before the adapter, because a loopback proxy is not reached through a network adapter
  // and is accepted whatever the choice.
  if (net::is_loopback_host(host)) {
    if (mark) proxy_local = true;
    return {};
  }
  const auto ip = net_text::parse_ip(host);
  if (!ip || adapter.is_none()) return {};
  // A name-only choice has no address details to compare, and adapter() is dereferenced just
  // below.
  if (const auto* name = adapter.name_only()) return std::unexpected(net::adapter_down(*name));
  const auto& a = *adapter.adapter();
  if (ip->is_v4() ? a.ipv4.has_value() : (a.ipv6.has_value() && !a.ipv4.has_value())) return {};
  return std::unexpected(net::adapter_family(a.label, *ip));
}

ProxyPlan fixed_for_all(std::string url) {
  return ProxyPlan{.kind = ProxyPlan::Kind::Fixed, .url = std::move(url), .http = true, .https = true};
}

// The system's proxy choice, also the fallback of a proxy script.
Result<ProxyDecision> system_choice(const net::AdapterChoice& adapter, const url::Url& address,
                                    const ProxySources& sources) {
  // Without an adapter this answer only fills `proxied`; the plan stays System, so proxy_for looks
  // the proxy up for each address.
  const auto found = sources.system ? sources.system(address) : std::nullopt;
  if (adapter.is_none()) return ProxyDecision{.plan = {.kind = ProxyPlan::Kind::System}, .proxied = found.has_value()};
  if (!found) return ProxyDecision{};
  ProxyDecision d;
  if (auto ok = check_proxy_reach(*found, true, adapter, d.proxy_local); !ok) return std::unexpected(DownloadError::Adapter{ok.error()});
  // With an adapter the proxy found for this one address is fixed for both schemes, so the proxy
  // that was checked is the one used.
  d.plan = fixed_for_all(*found);
  d.proxied = true;
  return d;
}

Result<ProxyDecision> decide(const ProxySetting& setting, const net::AdapterChoice& adapter, const url::Url& address,
                             const ProxySources& sources) {
  if (std::holds_alternative<ProxyNone>(setting)) return ProxyDecision{};
  if (std::holds_alternative<ProxySystem>(setting)) return system_choice(adapter, address, sources);
  if (const auto* manual = std::get_if<ProxyManual>(&setting)) {
    ProxyDecision d;
    // With both flags off the plan stays Direct and the proxy address is not examined at all.
    if (manual->http || manual->https) {
      // `mark` is true only when the proxy serves both schemes; a loopback proxy for just one of
      // them leaves `proxy_local` false, as the other scheme connects directly.
      auto ok = check_proxy_reach(manual->url, manual->http && manual->https, adapter, d.proxy_local);
      if (!ok) return std::unexpected(DownloadError::Adapter{ok.error()});
      d.plan = ProxyPlan{.kind = ProxyPlan::Kind::Fixed, .url = manual->url, .login = manual->login,
                         .http = manual->http, .https = manual->https};
    }
    // Any scheme but https follows the http flag. A proxy for https only, asked about an http
    // address, gives a Fixed plan with `proxied` false.
    d.proxied = address.scheme() == "https" ? manual->https : manual->http;
    return d;
  }
  const auto& script_setting = std::get<ProxyPac>(setting);
  // An absent script source is reported as NoRuntime, so it takes the same fallback as a script
  // that failed.
  const auto entries =
      sources.script ? sources.script(script_setting.script, address)
                     : std::expected<std::vector<ScriptEntry>, pac::ScriptError>(
                           std::unexpected(pac::ScriptError{pac::ScriptError::Kind::NoRuntime}));
  const auto picked = entries ? pick_script_proxy(*entries) : std::nullopt;
  if (!picked) {
    auto fallback = system_choice(adapter, address, sources);
    if (fallback) {
      // Tells a script that ran but named nothing usable from one that gave no answer. If the
      // fallback itself fails, its error is returned and the script's reason is dropped.
      fallback->script_failure = entries ? pac::ScriptError{pac::ScriptError::Kind::NoUsableProxy} : entries.error();
    }
    return fallback;
  }
  // A picked entry without a proxy is the script's choice of a direct connection, unlike an empty
  // `picked`, which means no choice.
  if (!picked->proxy) return ProxyDecision{};
  ProxyDecision d;
  if (auto ok = check_proxy_reach(*picked->proxy, true, adapter, d.proxy_local); !ok)
    return std::unexpected(DownloadError::Adapter{ok.error()});
  d.plan = fixed_for_all(*picked->proxy);
  d.proxied = true;
  return d;
}

// A failing script leaves the client on the system's proxy settings; the failure is logged
// without the script text.
std::expected<std::vector<ScriptEntry>, pac::ScriptError> run_proxy_script(const std::string& script,
                                                                          const url::Url& address) {
  auto answer = pac::run_script(script, address);
  if (!answer) {
    logging::get("zarodownload::engine")
        .warn("the proxy script failed for {}: {}; using the system proxy", address.host(),
              pac::script_error_text(answer.error()));
    // Moved only after the warning above has read the error.
    return std::unexpected(std::move(answer.error()));
  }
  std::vector<ScriptEntry> entries;
  entries.reserve(answer->size());
  for (auto& e : *answer) {
    if (e.kind == pac::ProxyEntry::Kind::Direct) {
      entries.push_back(ScriptEntry{});
    } else {
      entries.push_back(ScriptEntry{.proxy = std::move(e.address)});
    }
  }
  return entries;
}

}  // namespace

std::optional<url::Url> read_proxy_address(std::string_view text) {
  auto parsed = url::Url::parse(text);
  // A bare "host:port" fails to read, or reads with its host taken for a scheme.
  if ((!parsed || parsed->host().empty()) && text.find("://") == std::string_view::npos)
    parsed = url::Url::parse("http://" + std::string(text));
  if (!parsed || parsed->host().empty()) return std::nullopt;
  if (std::find(std::begin(kProxySchemes), std::end(kProxySchemes), parsed->scheme()) == std::end(kProxySchemes))
    return std::nullopt;
  return *parsed;
}

std::optional<ScriptEntry> pick_script_proxy(const std::vector<ScriptEntry>& entries) {
  for (const auto& e : entries)
    if (!e.proxy || read_proxy_address(*e.proxy)) return e;
  return std::nullopt;
}

ProxySources default_proxy_sources() {
  return ProxySources{.system = &net::system_proxy_for, .script = &run_proxy_script};
}

Result<ProxyDecision> choose_proxy(const ProxySetting& setting, const net::AdapterChoice& adapter,
                                   const url::Url& address, const ProxySources& sources) {
  auto d = decide(setting, adapter, address, sources);
  // Covers fixed plans from the manual setting, the system and a script alike. A System plan has
  // no address yet; proxy_for checks it once looked up.
  if (d && d->plan.kind == ProxyPlan::Kind::Fixed && !read_proxy_address(d->plan.url))
    return std::unexpected(client_setup_error("invalid proxy address", "the proxy address can't be read"));
  return d;
}

// Nothing means a direct connection, whether the plan is Direct, the scheme's flag is off or the
// system names no proxy. An address that is present but unreadable is an error, so the client
// doesn't silently bypass the proxy.
Result<std::optional<url::Url>> proxy_for(const ProxyPlan& plan, const url::Url& address, const ProxySources& sources) {
  std::optional<std::string> text;
  switch (plan.kind) {
    case ProxyPlan::Kind::Direct:
      return std::nullopt;
    case ProxyPlan::Kind::Fixed:
      if (address.scheme() == "https" ? plan.https : plan.http) text = plan.url;
      break;
    case ProxyPlan::Kind::System:
      if (sources.system) text = sources.system(address);
      break;
  }
  if (!text) return std::nullopt;
  auto proxy = read_proxy_address(*text);
  if (!proxy) return std::unexpected(client_setup_error("invalid proxy address", "the proxy address can't be read"));
  return proxy;
}

}  // namespace download
