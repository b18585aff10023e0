// The client's hop loop: one transport per server, resolved through the download's resolver, and
// redirects followed by hand under the client's rules.

#include "engine/http/download_client.h"

#include "core/ascii.h"
#include "core/runtime.h"
#include "engine/http/internal/client_error.h"
#include "engine/net/internal/client_network.h"
#include "engine/http/internal/download_client_core.h"
#include "engine/net/internal/net_text.h"
#include "engine/sites/response_inspect.h"
#include "engine/http/tls.h"

namespace download {
namespace {

// Other 3xx codes, such as 300 and 304, are not followed: send hands them back as ordinary
// answers, even with a Location header.
bool is_redirect(int status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// SOCKS4 and SOCKS5 without "a"/"h" have the client resolve the target itself.
bool proxy_resolves_locally(std::string_view scheme) { return scheme == "socks4" || scheme == "socks5"; }

// The cause, when there is one, travels as an entry beside the text, so a refused redirect can
// carry the adapter's reason.
DownloadError redirect_error(std::string text, std::optional<std::string> cause) {
  ClientError e{.stage = ClientError::Stage::Redirect, .text = std::move(text)};
  if (cause) e.causes.push_back(std::move(*cause));
  return wrap_client_error(std::move(e));
}

// A failed lookup counts as a connect failure. The text is fixed; the resolver's own reason goes
// in as the cause.
DownloadError lookup_error(const dns::ResolveFailure& failure) {
  ClientError e{.stage = ClientError::Stage::Connect, .text = "the server's name has no address"};
  e.causes.push_back(dns::display_resolve_failure(failure));
  return wrap_client_error(std::move(e));
}

// A TLS failure on a system without trusted certificates says so. The trust store is only looked
// at then: reading it costs every download's start milliseconds, and most never meet TLS.
DownloadError transport_error(const DownloadClient::Core&, const http::Error& error, ClientError::Stage stage) {
  // Cancellation is returned before any wrapping, so callers see the Cancelled kind rather than a
  // client error.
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
  if (!proxy.username().empty()) {
    p.url += proxy.username();
    if (!proxy.password().empty()) p.url += ':' + std::string(proxy.password());
    p.url += '@';
  }
  p.url += std::string(proxy.host()) + ':' + std::to_string(proxy.port_or_default().value_or(1080));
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
  if (net_text::parse_ip(host)) co_return std::nullopt;
  auto work = resolver->resolve(host, port, std::shared_ptr<dns::DnsTime>());
  // Two layers of failure: the outer result is empty when the token fired first, the inner one
  // holds the resolver's own error.
  auto found = co_await rt::until_cancelled(token, std::move(work));
  if (!found) co_return std::unexpected(DownloadError::Cancelled{});
  if (!*found) co_return std::unexpected(lookup_error(found->error()));
  co_return dns::resolve_entry(host, port, **found);
}

// The transport for the address's server, made on first use.
asio::awaitable<Result<std::shared_ptr<http::Client>>> transport_for(std::shared_ptr<DownloadClient::Core> core,
                                                                     url::Url address, rt::CancelToken token) {
  const std::string key = transport_key(address);
  {
    // The lock covers only the search. It must be released before the lookups below, since a mutex
    // must not stay held while the coroutine is suspended.
    std::lock_guard lock(core->mu);
    if (auto it = core->transports.find(key); it != core->transports.end()) co_return it->second;
  }
  // A copy, because the proxy and resolve entries added below belong to this server alone and
  // core->base is the start for every other one.
  http::ClientConfig config = core->base;
  // The separate login goes only with a fixed proxy; a proxy chosen in another way gets none from
  // here.
  const std::optional<ProxyLogin> login = core->proxy.kind == ProxyPlan::Kind::Fixed ? core->proxy.login : std::nullopt;
  auto proxy = proxy_for(core->proxy, address, core->sources);
  if (!proxy) co_return std::unexpected(proxy.error());
  // Stays true for a direct connection and for SOCKS proxies that want an address. With other
  // proxies the target's name is not looked up here, as the proxy does that.
  bool resolve_target = true;
  if (*proxy) {
    config.proxy = transport_proxy(**proxy, login);
    resolve_target = proxy_resolves_locally((*proxy)->scheme());
    // Must fall back to the same port as transport_proxy does: the resolve entry is made for a
    // host and port pair, and that pair has to be the one in the proxy's URL.
    const auto proxy_port = static_cast<std::uint16_t>((*proxy)->port_or_default().value_or(1080));
    std::string proxy_host((*proxy)->host_unbracketed());
    auto entry = co_await resolve_entry_for(core->resolver, std::move(proxy_host), proxy_port, token);
    if (!entry) co_return std::unexpected(entry.error());
    if (*entry) config.resolve.push_back(std::move(**entry));
  } else {
    config.proxy = http::Proxy{.mode = http::Proxy::Mode::None};
  }
  if (resolve_target) {
    const auto port = effective_port(address).value_or(443);
    std::string host(address.host_unbracketed());
    auto entry = co_await resolve_entry_for(core->resolver, std::move(host), port, token);
    if (!entry) co_return std::unexpected(entry.error());
    if (*entry) config.resolve.push_back(std::move(**entry));
  }
  auto made = http::Client::create(*core->runtime, std::move(config));
  if (!made) co_return std::unexpected(transport_error(*core, made.error(), ClientError::Stage::Other));
  std::lock_guard lock(core->mu);
  // Two tasks may both have missed the map and built a transport for this server. emplace keeps
  // the first one stored, and the later task drops its own and uses that one, so both end up on
  // the same idle pool.
  auto [it, inserted] = core->transports.emplace(key, std::move(*made));
  co_return it->second;
}

void note_timing(server::ServerState& server, const http::ConnectionInfo& c) {
  if (auto t = server::connection_setup_time(c.new_connection, c.lookup_time, c.connect_time, c.tls_time))
    server.note_connect_time(*t);
}

}  // namespace

Answer::Answer(std::unique_ptr<http::Response> response, url::Url address)
    : response_(std::move(response)), address_(std::move(address)) {}
// Moving leaves response_ null, so a moved-from Answer may only be assigned to or destroyed; the
// accessors below would dereference null.
Answer::Answer(Answer&&) noexcept = default;
Answer& Answer::operator=(Answer&&) noexcept = default;
Answer::~Answer() = default;

int Answer::status() const { return response_->status(); }
const http::HeaderList& Answer::headers() const { return response_->headers(); }
std::optional<std::string_view> Answer::header(std::string_view name) const { return response_->header(name); }
const std::string& Answer::peer_address() const { return response_->connection().peer_address; }

// Describes the last hop: address_ is the address that gave this answer, so https tells how the
// chain ended, not how it began. An empty peer address leaves that field unset.
server::AnswerIdentity Answer::identity() const {
  server::AnswerIdentity id{.https = address_.scheme() == "https", .headers = response_->headers()};
  if (!peer_address().empty()) id.peer_address = peer_address();
  return id;
}

DownloadClient::DownloadClient(std::shared_ptr<Core> core) : core_(std::move(core)) {}
DownloadClient::~DownloadClient() = default;

const std::string& DownloadClient::user_agent() const { return core_->user_agent; }
bool DownloadClient::proxied() const { return core_->proxied; }
const std::optional<pac::ScriptError>& DownloadClient::proxy_script_failure() const { return core_->proxy_script_failure; }

asio::awaitable<Result<Answer>> DownloadClient::send(ClientRequest request, rt::CancelToken token) const {
  // The coroutine frame keeps its own reference and the loop uses nothing else of the client, so
  // the settings and transports survive if the client is freed while a send is suspended.
  auto core = core_;
  // Holds every address requested so far, the first included; the redirect rules judge the next
  // hop against it.
  std::vector<url::Url> visited{request.address};
  for (;;) {
    // Checked on each hop, because transport_for returns a known transport without looking at the
    // token.
    if (token.is_cancelled()) co_return std::unexpected(DownloadError::Cancelled{});
    auto transport = co_await transport_for(core, request.address, token);
    if (!transport) co_return std::unexpected(transport.error());

    http::Request outgoing;
    // The method is chosen anew on each hop, so a request with no explicit method turns from POST
    // to GET once its body is dropped below.
    outgoing.method = !request.method.empty() ? request.method : request.body ? "POST" : "GET";
    outgoing.url = request.address.without_fragment().href();
    // Copied rather than moved: a redirect needs the headers again for the next hop.
    outgoing.headers = request.headers;
    outgoing.body = request.body;
    auto sent = co_await (*transport)->send(std::move(outgoing), token);
    if (!sent) co_return std::unexpected(transport_error(*core, sent.error(), ClientError::Stage::Request));
    // Runs before the redirect check, so connections opened for intermediate hops are reported as
    // well.
    note_timing(*core->server, sent->connection());

    auto answer = std::make_unique<http::Response>(std::move(*sent));
    const int status = answer->status();
    const auto location = is_redirect(status) ? header_text_if_visible(answer->headers(), "location") : std::nullopt;
    std::optional<url::Url> next;
    if (location) {
      if (auto parsed = url::Url::parse(*location, request.address);
          parsed && (parsed->scheme() == "http" || parsed->scheme() == "https"))
        next = std::move(*parsed);
    }
    if (!next) co_return Answer(std::move(answer), std::move(request.address));

    // Asked before the redirect rules, so a target the adapter refuses ends in an error even where
    // the rules would have handed the redirect back.
    if (!core->adapter.is_none()) {
      auto ok = redirect_through_adapter(core->adapter, core->local_unbound, *next);
      if (!ok) co_return std::unexpected(redirect_error("redirect refused", net::display_adapter_error(ok.error())));
    }
    // with_body belongs to the core, not to this request: a chain that has already lost its body
    // stays under the with-body rules.
    const RedirectStep step = core->with_body ? redirect_with_body(*core->redirects, visited, status, *next)
                                              : redirect_without_body(visited, *next);
    if (step == RedirectStep::Return) co_return Answer(std::move(answer), std::move(request.address));
    if (step == RedirectStep::TooMany) co_return std::unexpected(redirect_error("too many redirects", std::nullopt));

    answer.reset();  // the redirect's body is not wanted: drop the transfer
    // The headers describing the body go with it, else the next request would announce content it
    // does not carry. 307 and 308 keep both.
    if (request.body && (status == 301 || status == 302 || status == 303)) {
      request.body.reset();
      for (std::string_view name : {"content-type", "content-length", "content-encoding"})
        std::erase_if(request.headers, [&](const http::Header& h) { return ascii::iequals(h.name, name); });
    }
    // Needs the old and the new address together, so it must run before request.address is
    // overwritten. next is moved from last, after its final use.
    request.headers = headers_for_new_address(request.headers, request.address, *next);
    request.address = *next;
    visited.push_back(std::move(*next));
  }
}

}  // namespace download
