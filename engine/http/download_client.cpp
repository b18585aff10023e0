// Each download's client: built from its options (proxy, adapter, resolver, time-outs, agent), and its
// hop loop: one transport per server, resolved through the download's resolver, redirects followed by
// hand under the client's rules.
#include "engine/http/download_client.h"

#include "core/ascii.h"
#include "core/log.h"
#include "core/runtime.h"
#include "engine/files/internal/unicode.h"
#include "engine/http/http_header.h"
#include "engine/http/internal/client_error.h"
#include "engine/http/internal/download_client_core.h"
#include "engine/http/internal/shared_clients.h"
#include "engine/http/tls.h"
#include "engine/net/internal/client_network.h"
#include "engine/net/internal/net_text.h"
#include "engine/net/proxy_script.h"
#include "engine/net/system_proxy.h"
#include "engine/sites/gdrive.h"
#include "engine/sites/response_inspect.h"
#include "engine/transfer/internal/download_shared.h"

#include <algorithm>
#include <map>

namespace download {
namespace {

// Sent by build_request to Drive addresses in place of the default agent, unless the request
// brings its own User-Agent header.
constexpr std::string_view kDriveUserAgent =
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/140.0.0.0 "
    "Safari/537.36";
constexpr std::uint32_t kMaxIdlePerHost = 128;

// The port handed to the resolver: the address's, else its scheme's, else 443.
std::uint16_t resolver_port(const url::Url& address) {
  if (address.port()) return *address.port();
  const auto scheme = address.scheme();
  if (scheme == "http" || scheme == "ws") return 80;
  if (scheme == "ftp") return 21;
  return 443;
}

// A later entry for the same name replaces an earlier one.
std::vector<dns::PinnedHost> pinned_hosts(const std::vector<dns::PinnedHost>& hosts) {
  std::map<std::string, std::vector<asio::ip::address>> by_name;
  // Lower-casing the key makes "CDN.example" and "cdn.example" one name, so the last of them wins.
  // The map also sorts the result by name, whatever the order of the input.
  for (const auto& h : hosts) by_name[ascii::lower(h.host)] = h.addresses;
  std::vector<dns::PinnedHost> out;
  for (auto& [name, addresses] : by_name) out.push_back(dns::PinnedHost{name, std::move(addresses)});
  return out;
}

// Rounds up so that a short limit does not shrink to nothing: 1 ms becomes 1 s and 2,500 ms
// becomes 3 s, while zero and negative values give 0.
std::chrono::seconds whole_seconds_up(std::chrono::milliseconds ms) {
  if (ms.count() <= 0) return std::chrono::seconds(0);
  return std::chrono::ceil<std::chrono::seconds>(ms);
}

// Other 3xx codes, such as 300 and 304, are not followed; send returns them as ordinary answers.
bool is_redirect(int status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// SOCKS4 and SOCKS5 without "a"/"h" have the client resolve the target itself.
bool proxy_resolves_locally(std::string_view scheme) { return scheme == "socks4" || scheme == "socks5"; }

DownloadError redirect_error(ClientError::Stage stage, std::string text, std::optional<std::string> cause) {
  ClientError e{.stage = stage, .text = std::move(text)};
  if (cause) e.causes.push_back(std::move(*cause));
  return wrap_client_error(std::move(e));
}

// The fixed text is the headline and the resolver's own explanation its cause. The stage is
// Connect, so a failed lookup is reported as a failure to reach the server.
DownloadError lookup_error(const dns::ResolveFailure& failure) {
  ClientError e{.stage = ClientError::Stage::Connect, .text = "the server's name has no address"};
  e.causes.push_back(dns::display_resolve_failure(failure));
  return wrap_client_error(std::move(e));
}

// A TLS failure on a system without trusted certificates says so. The trust store is only looked
// at then: reading it costs every download's start milliseconds, and most never meet TLS.
DownloadError transport_error(const DownloadClient::Core&, const http::Error& error, ClientError::Stage stage) {
  // Cancellation is sorted out first, so that it stays Cancelled and is not wrapped as a client
  // error with a text.
  if (error.kind == http::ErrorKind::Cancelled) return DownloadError::Cancelled{};
  ClientError e = client_error_from(error, stage);
  if (error.kind == http::ErrorKind::Tls && !tls::init_platform_verifier_once()) {
    e.causes.emplace_back(tls::kNoCertificatesText);
  }
  return wrap_client_error(std::move(e));
}

// The proxy as the transport takes it, with an explicit port (the transport's own default is 1080
// for every scheme).
http::Proxy transport_proxy(const url::Url& proxy, const std::optional<ProxyLogin>& login) {
  http::Proxy p{.mode = http::Proxy::Mode::Url};
  p.url = std::string(proxy.scheme()) + "://";
  // A password in the proxy's address counts only beside a user name; without one the whole login
  // part is left out.
  if (!proxy.username().empty()) {
    p.url += proxy.username();
    if (!proxy.password().empty()) p.url += ':' + std::string(proxy.password());
    p.url += '@';
  }
  // The port is the address's own, else its scheme's default, else 1080. transport_for works out
  // the port of the proxy's resolve entry by the same rule; the two must agree, because an entry
  // is made for one host and port.
  p.url += std::string(proxy.host()) + ':' + std::to_string(proxy.port_or_default().value_or(1080));
  // A separately given login travels in its own fields and is not written into the URL, so its
  // characters need no escaping there.
  if (login) {
    p.username = login->user;
    p.password = login->password;
  }
  return p;
}

std::string transport_key(const url::Url& address) {
  return std::string(address.scheme()) + "://" + std::string(address.host()) + ':' +
         std::to_string(effective_port(address).value_or(443));
}

// A resolve entry for (host, port) from the download's resolver; nothing for an IP literal.
asio::awaitable<Result<std::optional<std::string>>> resolve_entry_for(std::shared_ptr<dns::EngineResolver> resolver,
                                                                     std::string host, std::uint16_t port,
                                                                     rt::CancelToken token) {
  // An address that is already an IP needs no lookup, and the empty result tells the caller to add
  // no entry.
  if (net_text::parse_ip(host)) co_return std::nullopt;
  auto work = resolver->resolve(host, port, std::shared_ptr<dns::DnsTime>());
  auto found = co_await rt::until_cancelled(token, std::move(work));
  // Two layers can fail here: the outer one is empty when the token was cancelled during the
  // lookup, the inner one holds the resolver's own failure.
  if (!found) co_return std::unexpected(DownloadError::Cancelled{});
  if (!*found) co_return std::unexpected(lookup_error(found->error()));
  co_return dns::resolve_entry(host, port, **found);
}

// The transport for the address's server, made on first use.
asio::awaitable<Result<std::shared_ptr<http::Client>>> transport_for(std::shared_ptr<DownloadClient::Core> core,
                                                                     url::Url address, rt::CancelToken token) {
  const std::string key = transport_key(address);
  {
    // The lock lives in this block only and is gone before the first co_await. Held over a
    // suspension, it would block other tasks for a whole lookup, and the coroutine might resume on
    // a thread that doesn't own the mutex.
    std::lock_guard lock(core->mu);
    if (auto it = core->transports.find(key); it != core->transports.end()) co_return it->second;
  }
  http::ClientConfig config = core->base;
  // The login goes with a Fixed plan only; a proxy found by another kind of plan is used without
  // it.
  const std::optional<ProxyLogin> login = core->proxy.kind == ProxyPlan::Kind::Fixed ? core->proxy.login : std::nullopt;
  // Asked for each new server, since a plan may answer differently per address. An error ends the
  // request, an empty value means a direct connection, and otherwise it is the proxy's address.
  auto proxy = proxy_for(core->proxy, address, core->sources);
  if (!proxy) co_return std::unexpected(proxy.error());
  bool resolve_target = true;
  if (*proxy) {
    config.proxy = transport_proxy(**proxy, login);
    // With socks4 or socks5 the client has to supply the target's IP, so the target is looked up
    // below as well. With other schemes, such as http or socks5h, the target's name is left to the
    // proxy and no lookup is made for it here.
    resolve_target = proxy_resolves_locally((*proxy)->scheme());
    const auto proxy_port = static_cast<std::uint16_t>((*proxy)->port_or_default().value_or(1080));
    std::string proxy_host((*proxy)->host_unbracketed());
    // The proxy's own name goes through the download's resolver too, so pinned hosts and the DNS
    // settings apply to it as they do to a server.
    auto entry = co_await resolve_entry_for(core->resolver, std::move(proxy_host), proxy_port, token);
    if (!entry) co_return std::unexpected(entry.error());
    if (*entry) config.resolve.push_back(std::move(**entry));
  } else {
    config.proxy = http::Proxy{.mode = http::Proxy::Mode::None};
  }
  if (resolve_target) {
    // Reached for a direct connection or a locally resolving proxy. In the second case
    // config.resolve may hold two entries, one for the proxy and one for the target.
    const auto port = effective_port(address).value_or(443);
    std::string host(address.host_unbracketed());
    auto entry = co_await resolve_entry_for(core->resolver, std::move(host), port, token);
    if (!entry) co_return std::unexpected(entry.error());
    if (*entry) config.resolve.push_back(std::move(**entry));
  }
  auto made = http::shared_client(*core->runtime, std::move(config));
  if (!made) co_return std::unexpected(transport_error(*core, made.error(), ClientError::Stage::Other));
  std::lock_guard lock(core->mu);
  // Two tasks may both have missed the lookup above and built a transport for the same server
  // while the lock was free. emplace keeps the first one and leaves the map as it is for the
  // second, so both return the same transport.
  auto [it, inserted] = core->transports.emplace(key, std::move(*made));
  co_return it->second;
}

// Passes on a connect time only when connection_setup_time yields one; it is told whether the
// connection is new, as a reused one went through no set-up for this request.
void note_timing(server::ServerState& server, const http::ConnectionInfo& c) {
  if (auto t = server::connection_setup_time(c.new_connection, c.lookup_time, c.connect_time, c.tls_time))
    server.note_connect_time(*t);
}

}  // namespace

void report_proxy_script_failure(const DownloadClient& client, DownloadShared& shared) {
  if (!client.proxy_script_failure()) return;
  push_message(shared, "The proxy script failed (" + pac::script_error_text(*client.proxy_script_failure()) +
                           "); using the system's proxy settings");
}

// Keeps the count within 1..128: 0 gives 1, 16 stays 16, 500 gives 128.
std::size_t idle_connections_per_host(std::uint32_t connections) {
  return std::clamp<std::uint32_t>(connections, 1, kMaxIdlePerHost);
}

namespace {

// A challenge for a Digest login and none for a Basic one.
bool asks_for_digest_only(std::span<const http::Header> headers) {
  // One Basic challenge decides against it, wherever it stands in the list. Digest alone or Digest
  // beside an unknown scheme gives true; no challenge, or unknown schemes only, gives false.
  bool digest = false;
  for (const std::string& scheme : login_schemes(headers)) {
    if (ascii::iequals(scheme, "basic")) return false;
    digest = digest || ascii::iequals(scheme, "digest");
  }
  return digest;
}

// The client's settings for a download of `address`: everything of a client but the download's
// own redirect set and server record.
Result<std::shared_ptr<DownloadClient::Core>> build_core(rt::Runtime& runtime, const DownloadOptions& options,
                                                          const url::Url& address, const ClientHooks& hooks) {
  const std::uint16_t port = resolver_port(address);
  // The adapter is checked before the proxy is chosen or a resolver made, so an unusable one fails
  // early and as an Adapter error.
  if (auto ok = net::bind_for_host(options.adapter, address); !ok) return std::unexpected(DownloadError::Adapter{ok.error()});

  http::ClientConfig config;
  auto decision = choose_proxy(options.proxy, options.adapter, address, hooks.proxies);
  if (!decision) return std::unexpected(decision.error());
  // True when the user named neither a proxy nor a script, which leaves a loopback address to be
  // reached directly.
  const bool plain_choice = std::holds_alternative<ProxyNone>(options.proxy) ||
                            std::holds_alternative<ProxySystem>(options.proxy);
  const bool stays_local =
      decision->proxy_local || (net::is_loopback_host(address.host_unbracketed()) && plain_choice);

  auto bound = net::apply_bind(std::move(config), options.adapter, stays_local);
  if (!bound) return std::unexpected(DownloadError::Adapter{bound.error()});
  config = std::move(*bound);

  // Checked once here, because the agent is later written into request headers, where a line
  // break, for example, would end the header early.
  if (!http::valid_header_value(options.user_agent))
    return std::unexpected(client_setup_error("invalid User-Agent", "the user agent is not a valid header value"));
  config.user_agent = options.user_agent;
  config.connect_timeout = options.connect_timeout;
  // The transport's read limit is in whole seconds, so it can run up to a second longer than the
  // option says; connect_timeout keeps its milliseconds.
  config.read_timeout = whole_seconds_up(options.read_timeout);
  config.idle_lifetime = std::chrono::seconds(15);
  config.idle_connections = idle_connections_per_host(options.connections);
  config.tcp_nodelay = true;
  // Three hand-overs' worth unread pauses the answer: a connection's block waits behind the other
  // connections' writes on the download's one write lane, and an answer that pauses at every turn
  // costs a round of socket calls each time. Still little memory.
  config.buffer_limit = 786'432;
  // The body is left as the server encoded it, so the bytes counted are the bytes sent.
  config.decode_content = false;
  // In HTTP/1.1 a request in flight has its connection to itself, so parallel requests need as
  // many connections; idle_connections above is sized by that number.
  config.version = http::HttpVersion::Http1_1;
  config.tls.ca_file = hooks.ca_file;

  // The resolver gets the port worked out at the top, the merged pinned hosts and the same adapter
  // as the transports.
  dns::ResolverParts parts{.pinned = pinned_hosts(options.hosts), .port = port, .config = options.dns,
                           .adapter = options.adapter};
  auto core = std::make_shared<DownloadClient::Core>();
  // Kept as a plain pointer: the runtime must outlive the core and the clients that hold it.
  core->runtime = &runtime;
  core->base = std::move(config);
  // Moves the plan out of the decision; the lines below still read its other fields, which the
  // move leaves alone.
  core->proxy = std::move(decision->plan);
  core->sources = hooks.proxies;
  core->resolver = dns::new_resolver(runtime, std::move(parts));
  core->adapter = options.adapter;
  // Decides in send which redirect rule applies. It is fixed per core, which is why CoreKey
  // compares it as well.
  core->with_body = options.post_body != nullptr;
  // True only when the server itself is local, not merely its proxy. send passes it to
  // redirect_through_adapter, because a redirect may lead from this machine out to the network
  // while the client was set up for local traffic.
  core->local_unbound = stays_local && !decision->proxy_local;
  core->proxied = decision->proxied;
  core->proxy_script_failure = decision->script_failure;
  core->user_agent = options.user_agent;
  return core;
}

// What makes two downloads' client settings the same: the options build_core reads, and the server.
struct CoreKey {
  // Compared by address, so two runtimes don't share a core, which points to the runtime it was
  // built for.
  const rt::Runtime* runtime = nullptr;
  std::string server;  // scheme://host:port
  ProxySetting proxy;
  net::AdapterChoice adapter;
  dns::DnsConfig dns;
  std::vector<dns::PinnedHost> hosts;
  std::string user_agent;
  std::chrono::milliseconds connect_timeout{};
  std::chrono::milliseconds read_timeout{};
  std::uint32_t connections = 0;
  bool with_body = false;

  // Compares the stored key with the options directly, without copying them into a second key. An
  // option that build_core starts to read must be added to the fields, to this test and to the
  // keep call; otherwise one download would run with another's settings. Of the POST body only its
  // presence counts, since the core holds no body.
  [[nodiscard]] bool same_as(const rt::Runtime& rt, const std::string& origin, const DownloadOptions& o) const {
    if (runtime != &rt || server != origin || user_agent != o.user_agent || connect_timeout != o.connect_timeout ||
        read_timeout != o.read_timeout || connections != o.connections || with_body != (o.post_body != nullptr) ||
        !(proxy == o.proxy) || !(adapter == o.adapter) || !(dns == o.dns) || hosts.size() != o.hosts.size())
      return false;
    // Hosts are compared in order and letter for letter. The same pins in another order do not
    // match, which costs a new core but gives no wrong result.
    for (std::size_t i = 0; i < hosts.size(); ++i) {
      if (hosts[i].host != o.hosts[i].host || hosts[i].addresses != o.hosts[i].addresses) return false;
    }
    return true;
  }
};

// Client settings lately built, lent to the next clients of the same key while some download still
// uses them and they are younger than kSharedCoreLife.
class RecentCores {
 public:
  std::shared_ptr<DownloadClient::Core> find(const rt::Runtime& runtime, const std::string& origin,
                                             const DownloadOptions& options, std::chrono::steady_clock::time_point now) {
    const std::lock_guard guard(lock_);
    for (auto& kept : kept_) {
      // Entries past their age are passed over here and left in the list; keep removes them.
      if (now - kept.built >= kSharedCoreLife || !kept.key.same_as(runtime, origin, options)) continue;
      // The pointer is empty once the last client using the core is gone; the search then goes on
      // to the next entry.
      if (auto core = kept.core.lock()) return core;
    }
    return nullptr;
  }

  void keep(CoreKey key, const std::shared_ptr<DownloadClient::Core>& core, std::chrono::steady_clock::time_point now) {
    const std::lock_guard guard(lock_);
    // Clearing out dead entries first means the limit below pushes out a live one only when 32
    // others are really in use.
    std::erase_if(kept_, [&](const Kept& k) { return now - k.built >= kSharedCoreLife || k.core.expired(); });
    // New entries go to the back, so the front is the one kept longest. Dropping it takes nothing
    // from the downloads using that core; it is just not lent any more.
    if (kept_.size() >= kMostKept) kept_.erase(kept_.begin());
    kept_.push_back(Kept{std::move(key), core, now});
  }

 private:
  static constexpr std::size_t kMostKept = 32;
  struct Kept {
    CoreKey key;
    // Weak, so that this list doesn't hold transports and their connections open after the last
    // download has let go of them.
    std::weak_ptr<DownloadClient::Core> core;
    std::chrono::steady_clock::time_point built;
  };
  std::mutex lock_;
  std::vector<Kept> kept_;
};

RecentCores& recent_cores() {
  // The function's static is initialised once even when several threads get here together.
  static RecentCores* made = new RecentCores();  // never freed: clients may end during exit
  return *made;
}

// Whether a client's settings may be lent: a proxy script answers for each address, its path
// included, and may fail for one and not another.
bool may_share(const DownloadOptions& options) { return !std::holds_alternative<ProxyPac>(options.proxy); }

}  // namespace

Result<std::shared_ptr<DownloadClient>> build_download_client(rt::Runtime& runtime, const DownloadOptions& options,
                                                              const url::Url& address,
                                                              std::shared_ptr<RedirectSet> redirects,
                                                              std::shared_ptr<server::ServerState> server) {
  if (!server) server = std::make_shared<server::ServerState>();
  if (!redirects) redirects = std::make_shared<RedirectSet>();
  // With a proxy script the core is built anew for each client, and neither looked up nor kept.
  if (!may_share(options)) {
    const ClientHooks hooks;
    return build_download_client(runtime, options, address, std::move(redirects), std::move(server), hooks);
  }
  const std::string origin = transport_key(address);
  // One moment serves both find and keep, so a core's age counts from before it was built.
  const auto now = std::chrono::steady_clock::now();
  // The lock is not held between find and keep. Two downloads starting together may both miss and
  // both keep a core; each works with its own, and later ones get the first that matches.
  auto core = recent_cores().find(runtime, origin, options, now);
  if (!core) {
    const ClientHooks hooks;
    auto built = build_core(runtime, options, address, hooks);
    if (!built) return std::unexpected(std::move(built.error()));
    core = std::move(*built);
    recent_cores().keep(CoreKey{.runtime = &runtime,
                                .server = origin,
                                .proxy = options.proxy,
                                .adapter = options.adapter,
                                .dns = options.dns,
                                .hosts = options.hosts,
                                .user_agent = options.user_agent,
                                .connect_timeout = options.connect_timeout,
                                .read_timeout = options.read_timeout,
                                .connections = options.connections,
                                .with_body = options.post_body != nullptr},
                        core, now);
  }
  // Done for a lent core too: the settings may be shared, but the server record belongs to the
  // caller and has to learn about the proxy each time.
  server->set_proxied(core->proxied);
  return std::make_shared<DownloadClient>(std::move(core), std::move(redirects), std::move(server));
}

Result<std::shared_ptr<DownloadClient>> build_download_client(rt::Runtime& runtime, const DownloadOptions& options,
                                                              const url::Url& address,
                                                              std::shared_ptr<RedirectSet> redirects,
                                                              std::shared_ptr<server::ServerState> server,
                                                              const ClientHooks& hooks) {
  // Goes past the recent cores altogether: hooks are not part of CoreKey, so a core built with
  // them must not be lent to a client without them.
  auto core = build_core(runtime, options, address, hooks);
  if (!core) return std::unexpected(std::move(core.error()));
  if (!server) server = std::make_shared<server::ServerState>();
  if (!redirects) redirects = std::make_shared<RedirectSet>();
  server->set_proxied((*core)->proxied);
  return std::make_shared<DownloadClient>(std::move(*core), std::move(redirects), std::move(server));
}

// The redirect set and server record are fresh, but the settings may still come from a recent core
// with the same key.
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
  // The agent is replaced only if all three hold: the caller uses the default, the address is
  // Drive's, and no User-Agent header is present. An agent chosen by the user is left as it is.
  if (user_agent == kDefaultUserAgent && gdrive::is_drive_address(address) &&
      !http::find_header(request.headers, "user-agent"))
    request.headers.push_back(http::Header{"User-Agent", std::string(kDriveUserAgent)});
  return request;
}

DownloadClient::DownloadClient(std::shared_ptr<Core> core, std::shared_ptr<RedirectSet> redirects,
                               std::shared_ptr<server::ServerState> server)
    : core_(std::move(core)), redirects_(std::move(redirects)), server_(std::move(server)) {}
DownloadClient::~DownloadClient() = default;

const std::string& DownloadClient::user_agent() const { return core_->user_agent; }
bool DownloadClient::proxied() const { return core_->proxied; }
const std::optional<pac::ScriptError>& DownloadClient::proxy_script_failure() const { return core_->proxy_script_failure; }

// Each turn of the loop sends one request and either returns its answer, fails, or changes the
// request for the next turn. A turn repeats for a login challenge with the same address, or for a
// redirect with a new one.
asio::awaitable<Result<Answer>> DownloadClient::send(ClientRequest request, rt::CancelToken token) const {
  // Copies held by the coroutine keep core, redirect set and server record alive while it is
  // suspended; the loop doesn't touch the client itself again.
  auto core = core_;
  auto redirects = redirects_;
  auto server = server_;
  // Starts with the first address, so that a redirect back to it can be recognised.
  std::vector<url::Url> visited{request.address};
  bool answer_challenge = false;  // the server refused a Basic login sent at once and asks for another
  for (;;) {
    if (token.is_cancelled()) co_return std::unexpected(DownloadError::Cancelled{});
    // Looked up on each turn, since a redirect may lead to another server with its own transport.
    auto transport = co_await transport_for(core, request.address, token);
    if (!transport) co_return std::unexpected(transport.error());

    http::Request outgoing;
    // A method given by the caller wins; otherwise a body makes it POST and no body GET. A 303
    // that drops the body below therefore turns a default POST into a GET.
    outgoing.method = !request.method.empty() ? request.method : request.body ? "POST" : "GET";
    // The fragment is meant for the client and is not part of what HTTP sends.
    outgoing.url = request.address.without_fragment().href();
    // Copied, not moved: the next turn needs the request's headers again, including the login
    // taken out of this copy below.
    outgoing.headers = request.headers;
    outgoing.body = request.body;
    // A Basic login goes out only once the server asks for one, in the scheme it asks for; over
    // TLS, where nobody between reads it, with the request itself as before, and once more in the
    // server's scheme when that is another.
    if (auto login = http::basic_credentials(outgoing.headers)) {
      std::erase_if(outgoing.headers, [](const http::Header& h) { return ascii::iequals(h.name, "authorization"); });
      outgoing.login = http::Login{.user = std::move(login->first),
                                   .password = std::move(login->second),
                                   .basic_at_once = request.address.scheme() == "https" && !answer_challenge};
    }
    // Read before outgoing is moved into send.
    const bool basic_sent = outgoing.login && outgoing.login->basic_at_once;
    auto sent = co_await (*transport)->send(std::move(outgoing), token);
    if (!sent) co_return std::unexpected(transport_error(*core, sent.error(), ClientError::Stage::Request));
    note_timing(*server, sent->connection());

    auto answer = std::make_unique<http::Response>(std::move(*sent));
    const int status = answer->status();
    // Happens at most once: answer_challenge turns basic_at_once off for the rest of this call, so
    // basic_sent is false from then on.
    if (status == 401 && basic_sent && asks_for_digest_only(answer->headers())) {
      answer.reset();
      answer_challenge = true;
      continue;
    }
    const auto location = is_redirect(status) ? header_text_if_visible(answer->headers(), "location") : std::nullopt;
    std::optional<url::Url> next;
    if (location) {
      // Only web addresses are followed: a server may not send a download on to a local file
      // (file:), an FTP server or anything else.
      if (const auto scheme = url::scheme_of(*location); scheme && *scheme != "http" && *scheme != "https") {
        // Refused by scheme before the address is parsed. A relative Location such as
        // "/files/a.zip" has no scheme, passes this test and is resolved against the current
        // address below.
        co_return std::unexpected(redirect_error(ClientError::Stage::RedirectRefused, "redirect refused",
                                                 "it leads to a " + *scheme +
                                                     ": address; only http and https addresses are followed"));
      }
      if (auto parsed = url::Url::parse(*location, request.address)) next = std::move(*parsed);
    }
    // Also the way out for a redirect status without a readable Location or with one that doesn't
    // parse: the caller gets the redirect answer itself.
    if (!next) co_return Answer(std::move(answer), std::move(request.address));

    if (!core->adapter.is_none()) {
      // The chosen adapter must be able to carry the new address too; if not, the redirect is
      // refused and not followed over another route.
      auto ok = redirect_through_adapter(core->adapter, core->local_unbound, *next);
      if (!ok) {
        co_return std::unexpected(redirect_error(ClientError::Stage::RedirectRefused, "redirect refused",
                                                 net::display_adapter_error(ok.error())));
      }
    }
    // With a body the rule also weighs the status and the redirect set handed to this client;
    // without one, the visited addresses and the new target are enough.
    const RedirectStep step = core->with_body ? redirect_with_body(*redirects, visited, status, *next)
                                              : redirect_without_body(visited, *next);
    if (step == RedirectStep::Return) co_return Answer(std::move(answer), std::move(request.address));
    if (step == RedirectStep::TooMany) co_return std::unexpected(redirect_error(ClientError::Stage::Redirect, "too many redirects", std::nullopt));

    answer.reset();  // the redirect's body is not wanted: drop the transfer
    // 307 and 308 ask for the same request again, so the body and its headers stay. For the other
    // three the headers describing the body go with it, as they would be untrue of a request
    // without one.
    if (request.body && (status == 301 || status == 302 || status == 303)) {
      request.body.reset();
      for (std::string_view name : {"content-type", "content-length", "content-encoding"})
        std::erase_if(request.headers, [&](const http::Header& h) { return ascii::iequals(h.name, name); });
    }
    // Needs both the old and the new address to decide which headers may go along, so it has to
    // run before the address is replaced.
    request.headers = headers_for_new_address(request.headers, request.address, *next);
    request.address = *next;
    // next is moved from only here, after its last use.
    visited.push_back(std::move(*next));
  }
}

}  // namespace download
