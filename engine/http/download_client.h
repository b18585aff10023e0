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
#include "engine/http/answer.h"
#include "engine/http/http_header.h"
#include "engine/http/redirect_rules.h"
#include "engine/net/proxy_choice.h"
#include "engine/http/server.h"
#include "engine/net/script_error.h"

#include <asio/awaitable.hpp>

#include <chrono>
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




// How long a client's settings are lent to the clients built after it (see build_download_client).
inline constexpr std::chrono::seconds kSharedCoreLife{2};

// Idle connections a client keeps per server: `connections` held between 1 and 128.
[[nodiscard]] std::size_t idle_connections_per_host(std::uint32_t connections);

// A request ready to go through a client: GET, or POST with the body.
struct ClientRequest {
  url::Url address{};
  http::HeaderList headers{};
  std::shared_ptr<const std::string> body;
  std::string method;  // empty: POST with a body, else GET
};

class DownloadClient {
 public:
  struct Core;
  DownloadClient(std::shared_ptr<Core> core, std::shared_ptr<RedirectSet> redirects,
                 std::shared_ptr<server::ServerState> server);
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
  std::shared_ptr<Core> core_;  // may be shared with other downloads' clients
  std::shared_ptr<RedirectSet> redirects_;
  std::shared_ptr<server::ServerState> server_;
};

// What only tests and special callers change about a client.
struct ClientHooks {
  ProxySources proxies = default_proxy_sources();
  std::string ca_file;  // trusted beside the system's store (PEM)
};

// Builds the download's client. Fails with the adapter kind (an adapter known only by name, an IP
// address or proxy the adapter can't reach) or a client error (a proxy address that does not read,
// a user agent that is no valid header value). Stores the proxied flag in `server`. Runs on the
// caller's thread; the client is shared by its users. Without hooks, a client of the same server
// built with the same client options (proxy other than a script, adapter, DNS, pinned hosts, agent,
// time-outs, connections, a body or none) less than kSharedCoreLife ago and still in use lends the
// new one its settings, resolver and transports: a burst of downloads from one server sets them up
// once. The proxy choice then stands for that while, as the system's answers do
// (net/internal/recent_proxy_answers.h).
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
