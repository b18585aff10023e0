#include "engine/http/download_client.h"

#include "core/ascii.h"
#include "core/log.h"
#include "engine/sites/gdrive.h"
#include "engine/http/http_header.h"
#include "engine/net/internal/client_network.h"
#include "engine/http/internal/download_client_core.h"
#include "engine/net/internal/net_text.h"
#include "engine/files/internal/unicode.h"
#include "engine/net/proxy_script.h"
#include "engine/sites/response_inspect.h"
#include "engine/net/system_proxy.h"
#include "engine/http/tls.h"
#include "engine/transfer/internal/download_shared.h"

#include <algorithm>
#include <map>

namespace download {
namespace {

constexpr std::string_view kDriveUserAgent =
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/140.0.0.0 "
    "Safari/537.36";
constexpr std::uint32_t kMaxIdlePerHost = 128;
constexpr std::string_view kProxySchemes[] = {"http", "https", "socks4", "socks4a", "socks5", "socks5h"};

DownloadError client_setup_error(std::string text, std::string cause) {
  ClientError e{.stage = ClientError::Stage::Other, .text = std::move(text)};
  e.causes.push_back(std::move(cause));
  return wrap_client_error(std::move(e));
}

// The port handed to the resolver: the address's, else its scheme's, else 443.
std::uint16_t resolver_port(const url::Url& address) {
  if (address.port()) return *address.port();
  const auto scheme = address.scheme();
  if (scheme == "http" || scheme == "ws") return 80;
  if (scheme == "ftp") return 21;
  return 443;
}

// Whether a proxy may be used through the adapter. A proxy on this computer sets `proxy_local`
// when `mark` is set; host names pass (their addresses are checked once resolved).
std::expected<void, net::AdapterError> check_proxy_reach(std::string_view text, bool mark,
                                                         const net::AdapterChoice& adapter, bool& proxy_local) {
  const auto parsed = url::Url::parse(text);
  if (!parsed) return {};
  const auto host = parsed->host_unbracketed();
  if (net::is_loopback_host(host)) {
    if (mark) proxy_local = true;
    return {};
  }
  const auto ip = net_text::parse_ip(host);
  if (!ip || adapter.is_none()) return {};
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
  const auto found = sources.system ? sources.system(address) : std::nullopt;
  if (adapter.is_none()) return ProxyDecision{.plan = {.kind = ProxyPlan::Kind::System}, .proxied = found.has_value()};
  if (!found) return ProxyDecision{};
  ProxyDecision d;
  if (auto ok = check_proxy_reach(*found, true, adapter, d.proxy_local); !ok) return std::unexpected(DownloadError::Adapter{ok.error()});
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
    if (manual->http || manual->https) {
      auto ok = check_proxy_reach(manual->url, manual->http && manual->https, adapter, d.proxy_local);
      if (!ok) return std::unexpected(DownloadError::Adapter{ok.error()});
      d.plan = ProxyPlan{.kind = ProxyPlan::Kind::Fixed, .url = manual->url, .login = manual->login,
                         .http = manual->http, .https = manual->https};
    }
    d.proxied = address.scheme() == "https" ? manual->https : manual->http;
    return d;
  }
  const auto& script_setting = std::get<ProxyPac>(setting);
  const auto entries =
      sources.script ? sources.script(script_setting.script, address)
                     : std::expected<std::vector<ScriptEntry>, pac::ScriptError>(
                           std::unexpected(pac::ScriptError{pac::ScriptError::Kind::NoRuntime}));
  const auto picked = entries ? pick_script_proxy(*entries) : std::nullopt;
  if (!picked) {
    auto fallback = system_choice(adapter, address, sources);
    if (fallback) {
      fallback->script_failure = entries ? pac::ScriptError{pac::ScriptError::Kind::NoUsableProxy} : entries.error();
    }
    return fallback;
  }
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

// A later entry for the same name replaces an earlier one.
std::vector<dns::PinnedHost> pinned_hosts(const std::vector<dns::PinnedHost>& hosts) {
  std::map<std::string, std::vector<asio::ip::address>> by_name;
  for (const auto& h : hosts) by_name[ascii::lower(h.host)] = h.addresses;
  std::vector<dns::PinnedHost> out;
  for (auto& [name, addresses] : by_name) out.push_back(dns::PinnedHost{name, std::move(addresses)});
  return out;
}

std::chrono::seconds whole_seconds_up(std::chrono::milliseconds ms) {
  if (ms.count() <= 0) return std::chrono::seconds(0);
  return std::chrono::ceil<std::chrono::seconds>(ms);
}

}  // namespace

bool RedirectSet::contains(const url::Url& address) const {
  std::lock_guard lock(mu_);
  return hrefs_.contains(address.href());
}

void RedirectSet::insert(const url::Url& address) {
  std::lock_guard lock(mu_);
  hrefs_.insert(address.href());
}

void RedirectSet::erase(const url::Url& address) {
  std::lock_guard lock(mu_);
  hrefs_.erase(address.href());
}

bool redirect_set_contains(const RedirectSet& set, const url::Url& address) { return set.contains(address); }

RedirectStep redirect_with_body(RedirectSet& set, std::span<const url::Url> visited, int status, const url::Url& next) {
  const bool came_by_redirect = visited.size() >= 2 && set.contains(visited.back());
  if (came_by_redirect || status == 301 || status == 302 || status == 303) {
    set.insert(next);
  } else {
    set.erase(next);
  }
  return visited.size() > kMaxRedirects ? RedirectStep::TooMany : RedirectStep::Follow;
}

RedirectStep redirect_without_body(std::span<const url::Url> visited, const url::Url& next) {
  const url::Url& from = visited.back();
  const bool hosts_differ = from.host().empty() || next.host().empty() || from.host() != next.host();
  if (gdrive::is_drive_address(from) && gdrive::is_drive_address(next) && hosts_differ &&
      effective_port(from) == effective_port(next))
    return RedirectStep::Return;
  return visited.size() > kMaxRedirects ? RedirectStep::TooMany : RedirectStep::Follow;
}

std::expected<void, net::AdapterError> redirect_through_adapter(const net::AdapterChoice& adapter, bool local_unbound,
                                                               const url::Url& next) {
  if (auto ok = net::bind_for_host(adapter, next); !ok) return ok;
  if (local_unbound && !net::is_loopback_host(next.host_unbracketed())) {
    std::string label;
    if (const auto* a = adapter.adapter()) label = a->label;
    if (const auto* name = adapter.name_only()) label = *name;
    return std::unexpected(net::AdapterError{net::AdapterError::Unbound{std::move(label)}});
  }
  return {};
}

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

void report_proxy_script_failure(const DownloadClient& client, DownloadShared& shared) {
  if (!client.proxy_script_failure()) return;
  push_message(shared, "The proxy script failed (" + pac::script_error_text(*client.proxy_script_failure()) +
                           "); using the system's proxy settings");
}

ProxySources default_proxy_sources() {
  return ProxySources{.system = &net::system_proxy_for, .script = &run_proxy_script};
}

Result<ProxyDecision> choose_proxy(const ProxySetting& setting, const net::AdapterChoice& adapter,
                                   const url::Url& address, const ProxySources& sources) {
  auto d = decide(setting, adapter, address, sources);
  if (d && d->plan.kind == ProxyPlan::Kind::Fixed && !read_proxy_address(d->plan.url))
    return std::unexpected(client_setup_error("invalid proxy address", "the proxy address can't be read"));
  return d;
}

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

std::size_t idle_connections_per_host(std::uint32_t connections) {
  return std::clamp<std::uint32_t>(connections, 1, kMaxIdlePerHost);
}

Result<std::shared_ptr<DownloadClient>> build_download_client(rt::Runtime& runtime, const DownloadOptions& options,
                                                              const url::Url& address,
                                                              std::shared_ptr<RedirectSet> redirects,
                                                              std::shared_ptr<server::ServerState> server) {
  const ClientHooks hooks;
  return build_download_client(runtime, options, address, std::move(redirects), std::move(server), hooks);
}

Result<std::shared_ptr<DownloadClient>> build_download_client(rt::Runtime& runtime, const DownloadOptions& options,
                                                              const url::Url& address,
                                                              std::shared_ptr<RedirectSet> redirects,
                                                              std::shared_ptr<server::ServerState> server,
                                                              const ClientHooks& hooks) {
  const std::uint16_t port = resolver_port(address);
  if (auto ok = net::bind_for_host(options.adapter, address); !ok) return std::unexpected(DownloadError::Adapter{ok.error()});

  http::ClientConfig config;
  auto decision = choose_proxy(options.proxy, options.adapter, address, hooks.proxies);
  if (!decision) return std::unexpected(decision.error());
  const bool plain_choice = std::holds_alternative<ProxyNone>(options.proxy) ||
                            std::holds_alternative<ProxySystem>(options.proxy);
  const bool stays_local =
      decision->proxy_local || (net::is_loopback_host(address.host_unbracketed()) && plain_choice);

  auto bound = net::apply_bind(std::move(config), options.adapter, stays_local);
  if (!bound) return std::unexpected(DownloadError::Adapter{bound.error()});
  config = std::move(*bound);

  if (!http::valid_header_value(options.user_agent))
    return std::unexpected(client_setup_error("invalid User-Agent", "the user agent is not a valid header value"));
  config.user_agent = options.user_agent;
  config.connect_timeout = options.connect_timeout;
  config.read_timeout = whole_seconds_up(options.read_timeout);
  config.idle_lifetime = std::chrono::seconds(15);
  config.idle_connections = idle_connections_per_host(options.connections);
  config.tcp_nodelay = true;
  // Two hand-overs' worth unread pauses the answer: enough for the writer's turns, little memory.
  config.buffer_limit = 524'288;
  config.decode_content = false;
  config.version = http::HttpVersion::Http1_1;
  config.tls.ca_file = hooks.ca_file;

  if (!server) server = std::make_shared<server::ServerState>();
  if (!redirects) redirects = std::make_shared<RedirectSet>();
  server->set_proxied(decision->proxied);

  dns::ResolverParts parts{.pinned = pinned_hosts(options.hosts), .port = port, .config = options.dns,
                           .adapter = options.adapter};
  auto core = std::make_shared<DownloadClient::Core>();
  core->runtime = &runtime;
  core->base = std::move(config);
  core->proxy = std::move(decision->plan);
  core->sources = hooks.proxies;
  core->resolver = dns::new_resolver(runtime, std::move(parts));
  core->redirects = std::move(redirects);
  core->server = std::move(server);
  core->adapter = options.adapter;
  core->with_body = options.post_body != nullptr;
  core->local_unbound = stays_local && !decision->proxy_local;
  core->proxied = decision->proxied;
  core->proxy_script_failure = decision->script_failure;
  core->user_agent = options.user_agent;
  return std::make_shared<DownloadClient>(std::move(core));
}

Result<std::shared_ptr<DownloadClient>> build_standalone_client(rt::Runtime& runtime, const DownloadOptions& options,
                                                                const url::Url& address) {
  return build_download_client(runtime, options, address, std::make_shared<RedirectSet>(),
                               std::make_shared<server::ServerState>());
}

ClientRequest build_request(const DownloadClient& client, const url::Url& address,
                            std::shared_ptr<const std::string> body, const http::HeaderList& headers,
                            std::string_view user_agent) {
  (void)client;  // the client adds its default User-Agent where the request has none
  ClientRequest request{.address = address, .headers = headers, .body = std::move(body)};
  if (user_agent == kDefaultUserAgent && gdrive::is_drive_address(address) &&
      !http::find_header(request.headers, "user-agent"))
    request.headers.push_back(http::Header{"User-Agent", std::string(kDriveUserAgent)});
  return request;
}

}  // namespace download
