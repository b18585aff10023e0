#pragma once
// The engine's HTTP transport: libcurl's multi interface driven by the runtime. A Client owns one
// connection pool; send() resolves once the answer's status and headers are in, and the body is
// then read piece by piece, or written by the client where its reader says as it comes. A reader
// that falls behind pauses the transfer instead of letting the body pile up in memory. Redirects are never followed here: callers follow them by hand.

#include "core/cancel_token.h"
#include "engine/http/http_header.h"

#include <asio/awaitable.hpp>

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace rt {
class Runtime;
}

namespace http {

enum class ErrorKind {
  Cancelled,    // the caller's token fired
  Resolve,      // the host (or the proxy's host) has no address
  Connect,      // no connection could be opened
  Timeout,      // connect time-out, or no data for the read time-out
  Tls,          // handshake or certificate failure
  Proxy,        // the proxy refused or failed
  Interrupted,  // the answer ended early: dropped connection, short body, missing last chunk
  Protocol,     // the peer broke the protocol
  BadRequest,   // the request or the configuration could not be used (bad address, bad header)
  Other,
};

struct Error {
  ErrorKind kind = ErrorKind::Other;
  int code = 0;         // the client library's own error number, for the engine's error mapping
  std::string message{};  // the client library's text, most specific first
  // The proxy's host and port when it was the proxy that could not be reached (kind Proxy).
  std::string proxy{};
  // The status of the proxy's own answer when it refused the request itself (kind Proxy); 0
  // when it did not answer.
  int proxy_status = 0;
};

template <class T>
using Result = std::expected<T, Error>;

struct Proxy {
  enum class Mode { None, Environment, Url };
  Mode mode = Mode::Environment;  // Environment: http_proxy, https_proxy, all_proxy, no_proxy
  std::string url{};                // Url: "http://host:port", "socks4://", "socks4a://", "socks5://", "socks5h://"
  std::optional<std::string> username{};
  std::optional<std::string> password{};
};

struct TlsOptions {
  // Empty: SSL_CERT_FILE and SSL_CERT_DIR when set, else the system's trust store.
  std::string ca_file{};
  std::string ca_path{};
  bool verify_peer = true;
  bool verify_host = true;
};

enum class HttpVersion {
  Http1_1,  // offers only "http/1.1" in the TLS handshake
  Http2,    // HTTP/2 over TLS when the server agrees; HTTP/1.1 otherwise
};

struct ClientConfig {
  std::chrono::milliseconds connect_timeout{30'000};
  std::chrono::seconds read_timeout{30};  // longest time without answer data; 0: none
  std::chrono::seconds idle_lifetime{15};
  std::size_t idle_connections = 8;      // connections kept open for reuse
  std::size_t buffer_limit = 1 << 20;    // unread body bytes before the transfer pauses
  bool tcp_nodelay = true;
  bool decode_content = false;           // ask for and decode compressed answers
  HttpVersion version = HttpVersion::Http1_1;
  std::string user_agent{};                // sent when a request has no User-Agent of its own
  Proxy proxy{};
  std::string interface{};                 // local binding: "if!eth0", "host!192.0.2.1", or an address
  std::vector<std::string> resolve{};      // "host:port:addr[,addr...]": names answered without a lookup
  std::vector<std::string> connect_to{};   // "host:port:connect-host:connect-port"
  TlsOptions tls{};
  // Tests: called on the client's thread once an offered body piece has its place (kept for the
  // reader, or its offset in the file taken), before it is written.
  std::function<void()> piece_placed{};
};

// A user and password for the server. Sent only once the server asks for a login, in the
// scheme its challenge names (Digest before Basic when it offers both); with `basic_at_once`, as
// Basic with the request itself.
struct Login {
  std::string user{};
  std::string password{};
  bool basic_at_once = false;
};

struct Request {
  std::string method = "GET";  // "HEAD" reads headers only
  std::string url{};
  std::vector<Header> headers{};
  std::shared_ptr<const std::string> body{};  // shared, not copied, between retries
  std::optional<Login> login{};
};

struct ConnectionInfo {
  std::string peer_address{};
  int peer_port = 0;
  std::string local_address{};
  int local_port = 0;
  bool new_connection = false;                // false when a pooled connection was reused
  std::chrono::microseconds lookup_time{0};   // from the start to the end of the name lookup
  std::chrono::microseconds connect_time{0};  // from the start to the TCP connection
  std::chrono::microseconds tls_time{0};      // from the start to the end of the TLS handshake
  int http_major = 1;
  int http_minor = 1;
};

namespace detail {
struct Transfer;
struct ClientCore;
struct Lease;
}  // namespace detail

// One answer. Dropping it before its end stops the transfer (the connection is not reused).
class Response {
 public:
  explicit Response(std::shared_ptr<detail::Transfer> transfer);
  Response(Response&&) noexcept;
  Response& operator=(Response&&) noexcept;
  ~Response();

  [[nodiscard]] int status() const;
  [[nodiscard]] const std::vector<Header>& headers() const;
  // The first header of that name (ASCII case-insensitive).
  [[nodiscard]] std::optional<std::string_view> header(std::string_view name) const;
  [[nodiscard]] const ConnectionInfo& connection() const;

  // Every body byte received so far into `into` (whose old contents go; its room is kept for the
  // next bytes), waiting for at least one: true with bytes, false at the body's end, or the error
  // that cut it short. Cancelled when the token fires first; the transfer is then stopped. The
  // reader is woken once 256 KiB have come or a short while after fewer did.
  asio::awaitable<Result<bool>> next_chunk(std::string& into, rt::CancelToken token);
  // The same as a new string: the next piece of the body, nullopt at its end.
  asio::awaitable<Result<std::optional<std::string>>> next_chunk(rt::CancelToken token);

  // Writes body bytes where they belong (offset, bytes); the system's error on failure. Called on
  // the client's thread, one call at a time.
  using BodyWrite = std::function<std::error_code(std::uint64_t offset, std::string_view bytes)>;
  // From now on the body's bytes are written with `write` as they come, from the client's own
  // buffer while it is still warm, at `offset` and on (the bytes received so far first, here);
  // next_written then counts them instead of next_chunk handing them over. The reader still paces
  // the transfer: it pauses once a hand-over's limit is written and not yet counted. The first
  // failed write ends the body (write_error tells it). The system's error of the bytes written here.
  std::error_code write_body_to(std::uint64_t offset, BodyWrite write);
  // Stops writing, once a write under way on the client's thread has ended: nothing is written
  // after this returns, and the writer is let go. Bytes gathered and not yet written are dropped;
  // later ones are held for next_chunk again.
  void stop_writing();
  // The bytes written since the last call, waiting for at least one: the count, 0 at the body's
  // end, or the error that cut it short. Cancelled as next_chunk is.
  asio::awaitable<Result<std::uint64_t>> next_written(rt::CancelToken token);
  // The error of the write that ended the body; none when no write failed.
  [[nodiscard]] std::error_code write_error() const;
  // Whether the whole body has arrived without error and waits in the client (none of it read
  // yet): nothing more will come from the server.
  [[nodiscard]] bool body_received() const;

 private:
  // Waits until `take`, called under the transfer's lock, finds body bytes for the reader (true)
  // or the body has ended (false, or its error).
  using Take = bool (*)(detail::Transfer& transfer, void* into);
  asio::awaitable<Result<bool>> wait_for_body(Take take, void* into, rt::CancelToken token);

  std::shared_ptr<detail::Transfer> transfer_;
  std::optional<rt::CancelToken> watched_;  // the token whose cancellation wakes the reader
  std::optional<rt::CancelRegistration> watching_;
};

class Client {
 public:
  // BadRequest when the configuration can't be applied. The client must not outlive the runtime.
  static Result<std::shared_ptr<Client>> create(rt::Runtime& runtime, ClientConfig config);
  ~Client();

  // Sends one request; resolves when the status and headers have arrived (1xx answers are skipped)
  // or with the error that came first. Any task may call it; a client serves many at once.
  asio::awaitable<Result<Response>> send(Request request, rt::CancelToken token);

  [[nodiscard]] const ClientConfig& config() const;

  explicit Client(std::shared_ptr<detail::ClientCore> core);

 private:
  std::shared_ptr<detail::ClientCore> core_;
  std::shared_ptr<detail::Lease> lease_;  // shared with the answers still being read
};

}  // namespace http
