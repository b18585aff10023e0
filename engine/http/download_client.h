#pragma once
// Each download's HTTP client, built from its DownloadOptions and address: the proxy choice, the
// binding to a chosen network adapter, the download's resolver, the redirect rules, time-outs, the
// idle pool and the user agent. The client sits on the engine's HTTP transport, which never follows
// redirects: the client follows them itself, hop by hop, by the rules below (at most 20), resolving
// every host with the download's resolver before connecting to it.
//
// A client is shared by every task of its download (any task may send through it at once) and is
// freed with its last user; it must not outlive the runtime it was built on.

#include "core/cancel_token.h"
#include "core/url.h"
#include "engine/net/adapters.h"
#include "engine/download.h"
#include "engine/download_error.h"
#include "engine/http/http_header.h"
#include "engine/http/server.h"
#include "engine/net/script_error.h"

#include <asio/awaitable.hpp>

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace rt {
class Runtime;
}
namespace http {
class Response;
}

namespace download {

struct DownloadShared;  // engine/transfer/internal/download_shared.h

// The addresses a POST reached through a redirect that turned it into a GET. Shared by a download's
// client and its tasks; every operation takes the set's lock for itself alone. Any thread.
class RedirectSet {
 public:
  [[nodiscard]] bool contains(const url::Url& address) const;
  void insert(const url::Url& address);
  void erase(const url::Url& address);

 private:
  mutable std::mutex mu_;
  std::unordered_set<std::string> hrefs_;
};

[[nodiscard]] bool redirect_set_contains(const RedirectSet& set, const url::Url& address);

inline constexpr std::size_t kMaxRedirects = 20;

enum class RedirectStep : std::uint8_t {
  Follow,   // send the request on to the next address
  Return,   // hand the redirect answer itself back to the caller
  TooMany,  // fail with the client's too-many-redirects error
};

// `visited`: the first address and every redirect target so far; its last element answered.
// With a POST body: the next address joins the set when the answering address was itself reached
// by a redirect and is in the set, or the status is 301, 302 or 303; otherwise it leaves the set.
[[nodiscard]] RedirectStep redirect_with_body(RedirectSet& set, std::span<const url::Url> visited, int status,
                                              const url::Url& next);
// Without a body: a hop between two different Google Drive hosts on the same port is returned
// to the caller.
[[nodiscard]] RedirectStep redirect_without_body(std::span<const url::Url> visited, const url::Url& next);
// The adapter's check of every hop, before the rules above: the next address must be reachable
// through the adapter, and a client that stays on this computer unbound (`local_unbound`) may not
// leave it (Unbound).
[[nodiscard]] std::expected<void, net::AdapterError> redirect_through_adapter(const net::AdapterChoice& adapter,
                                                                             bool local_unbound,
                                                                             const url::Url& next);

// One entry of a proxy script's answer: a proxy address with its scheme, or direct (nothing).
struct ScriptEntry {
  std::optional<std::string> proxy{};
  bool operator==(const ScriptEntry&) const = default;
};
// The first entry that is direct or whose proxy address the client can use.
[[nodiscard]] std::optional<ScriptEntry> pick_script_proxy(const std::vector<ScriptEntry>& entries);

// A proxy address as the client uses it: http, https, socks4, socks4a, socks5 or socks5h, with an
// explicit port; "http://" is put in front of an address without a scheme, SOCKS defaults to 1080.
// Nothing when it still does not read.
[[nodiscard]] std::optional<url::Url> read_proxy_address(std::string_view text);

// How the client picks the proxy of each address it connects to.
struct ProxyPlan {
  enum class Kind : std::uint8_t {
    Direct,  // no proxy, the system's settings switched off
    Fixed,   // `url` for the schemes flagged below
    System,  // the system's proxy for each address
  };
  Kind kind = Kind::Direct;
  std::string url{};
  std::optional<ProxyLogin> login{};
  bool http = false;
  bool https = false;
};

struct ProxyDecision {
  ProxyPlan plan{};
  bool proxied = false;      // requests for the download's address go through a proxy
  bool proxy_local = false;  // the chosen proxy runs on this computer
  std::optional<pac::ScriptError> script_failure{};  // when the system's choice stood in for the script
};

// Where the builder learns the system's proxy and a proxy script's answer (replaceable in tests).
struct ProxySources {
  std::function<std::optional<std::string>(const url::Url&)> system{};
  // The script's answer, or the reason it gave none.
  std::function<std::expected<std::vector<ScriptEntry>, pac::ScriptError>(const std::string& script,
                                                                          const url::Url&)>
      script{};
};
[[nodiscard]] ProxySources default_proxy_sources();

// The proxy choice for a client of `address`. Fails with the adapter kind when the proxy can't be
// reached through the adapter, or with a client error when a proxy address does not read.
[[nodiscard]] Result<ProxyDecision> choose_proxy(const ProxySetting& setting, const net::AdapterChoice& adapter,
                                                 const url::Url& address, const ProxySources& sources);

// The address the client connects to for `address` under the plan; nothing for a direct
// connection. A proxy address that does not read fails with a client error.
[[nodiscard]] Result<std::optional<url::Url>> proxy_for(const ProxyPlan& plan, const url::Url& address,
                                                        const ProxySources& sources);

// One answer of the client: the status and headers are in, the body is not read yet. Dropping it
// before its end stops the transfer. Move-only; one task reads it at a time.
class Answer {
 public:
  Answer(std::unique_ptr<http::Response> response, url::Url address);
  Answer(Answer&&) noexcept;
  Answer& operator=(Answer&&) noexcept;
  ~Answer();

  [[nodiscard]] int status() const;
  [[nodiscard]] const http::HeaderList& headers() const;
  [[nodiscard]] std::optional<std::string_view> header(std::string_view name) const;
  // The address that gave this answer, after the client's own redirects.
  [[nodiscard]] const url::Url& address() const { return address_; }
  // The peer's IP address (the proxy's with a proxy); empty when unknown.
  [[nodiscard]] const std::string& peer_address() const;
  // What server::ServerState::note_identity reads; borrows this answer's headers.
  [[nodiscard]] server::AnswerIdentity identity() const;
  [[nodiscard]] http::Response& response() { return *response_; }

 private:
  std::unique_ptr<http::Response> response_;
  url::Url address_;
};

// Idle connections a client keeps per server: `connections` held between 1 and 128.
[[nodiscard]] std::size_t idle_connections_per_host(std::uint32_t connections);

// A request ready to go through a client: GET, or POST with the body.
struct ClientRequest {
  url::Url address{};
  http::HeaderList headers{};
  std::shared_ptr<const std::string> body{};
  std::string method{};  // empty: POST with a body, else GET
};

class DownloadClient {
 public:
  struct Core;
  explicit DownloadClient(std::shared_ptr<Core> core);
  ~DownloadClient();

  // Sends the request and follows redirects by the client's rules. Ends with the answer (a redirect
  // handed back included), Cancelled when the token fires first, or a client error (connection,
  // name lookup, TLS, time-out, too many or refused redirects). Any task; many at once.
  asio::awaitable<Result<Answer>> send(ClientRequest request, rt::CancelToken token) const;

  [[nodiscard]] const std::string& user_agent() const;
  [[nodiscard]] bool proxied() const;
  // Why the proxy script failed when the client was built (the system's proxy choice stood in);
  // nothing when it did not fail.
  [[nodiscard]] const std::optional<pac::ScriptError>& proxy_script_failure() const;

 private:
  std::shared_ptr<Core> core_;
};

// What only tests and special callers change about a client.
struct ClientHooks {
  ProxySources proxies = default_proxy_sources();
  std::string ca_file{};  // trusted beside the system's store (PEM)
};

// Builds the download's client. Fails with the adapter kind (an adapter known only by name, an IP
// address or proxy the adapter can't reach) or a client error (a proxy address that does not read,
// a user agent that is no valid header value). Stores the proxied flag in `server`. Runs on the
// caller's thread; the client is shared by its users.
[[nodiscard]] Result<std::shared_ptr<DownloadClient>> build_download_client(rt::Runtime& runtime,
                                                                            const DownloadOptions& options,
                                                                            const url::Url& address,
                                                                            std::shared_ptr<RedirectSet> redirects,
                                                                            std::shared_ptr<server::ServerState> server);
[[nodiscard]] Result<std::shared_ptr<DownloadClient>> build_download_client(
    rt::Runtime& runtime, const DownloadOptions& options, const url::Url& address,
    std::shared_ptr<RedirectSet> redirects, std::shared_ptr<server::ServerState> server, const ClientHooks& hooks);
// Tells the download when the client's proxy script failed and the system's choice stood in.
void report_proxy_script_failure(const DownloadClient& client, DownloadShared& shared);

// A client with a redirect set and server record of its own, for callers without a download.
[[nodiscard]] Result<std::shared_ptr<DownloadClient>> build_standalone_client(rt::Runtime& runtime,
                                                                              const DownloadOptions& options,
                                                                              const url::Url& address);

// The request for an address: the headers copied (the caller's are left alone); for the built-in
// default agent and a Google Drive address without a User-Agent header, a current browser's agent is
// added. POST with the body when one is given, else GET.
[[nodiscard]] ClientRequest build_request(const DownloadClient& client, const url::Url& address,
                                          std::shared_ptr<const std::string> body, const http::HeaderList& headers,
                                          std::string_view user_agent);

}  // namespace download
