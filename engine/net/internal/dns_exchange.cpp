/*
 * Sends an A and an AAAA query to one server and returns both raw replies, or one text saying why
 * there are none. The stream way connects, adds TLS when given a context, and writes both queries
 * on the one connection; the HTTPS way runs two POSTs side by side. Both ways race the work
 * against a timer, and both need the two replies: one failed half fails the exchange. Replies are
 * not parsed here beyond the id that tells them apart on a stream.
 */
#include "engine/net/internal/dns_exchange.h"

#include "engine/net/dns_transport.h"
#include "engine/http/internal/http_transport.h"

#include <asio/experimental/awaitable_operators.hpp>
#include <asio/read.hpp>
#include <asio/redirect_error.hpp>
#include <asio/ssl.hpp>
#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>
#include <asio/write.hpp>

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <array>
#include <optional>

namespace dns::detail {
namespace {

// The same ceiling that the two-byte length puts on a message sent over a stream.
constexpr std::size_t kMaxHttpAnswer = 65535;
constexpr const char* kTimedOut = "the server did not answer in time";

// Runs `work` until `timeout`; nullopt when the time ran out first (the work is cancelled).
template <class T>
asio::awaitable<std::optional<T>> within(asio::awaitable<T> work, std::chrono::milliseconds timeout) {
  using namespace asio::experimental::awaitable_operators;
  // The timer runs on the caller's executor. The `||` below cancels the loser and resumes only
  // when both sides have ended, so the work no longer uses the caller's objects once this returns.
  asio::steady_timer timer(co_await asio::this_coro::executor);
  timer.expires_after(timeout);
  auto expire = timer.async_wait(asio::use_awaitable);
  auto first = co_await (std::move(work) || std::move(expire));
  // Index 0 is the work, whose own failure also arrives here as a value; nullopt therefore stands
  // for the time-out alone.
  if (first.index() == 0) co_return std::move(std::get<0>(first));
  co_return std::nullopt;
}

// Puts the length in front, high byte first: a message of 300 bytes (0x012C) starts with 0x01,
// 0x2C.
std::string framed(const std::string& message) {
  std::string out;
  out.reserve(message.size() + 2);
  out += static_cast<char>((message.size() >> 8) & 0xff);
  out += static_cast<char>(message.size() & 0xff);
  out += message;
  return out;
}

// A DNS message opens with its id, high byte first. The casts to unsigned keep bytes from 0x80 up
// from turning negative before the shift. A message too short to hold an id reads as 0.
std::uint16_t message_id(const std::string& message) {
  if (message.size() < 2) return 0;
  return static_cast<std::uint16_t>((static_cast<unsigned char>(message[0]) << 8) |
                                    static_cast<unsigned char>(message[1]));
}

// For OpenSSL's own errors the bare reason reads better than the full message; codes without a
// reason text, and errors from the socket, fall through to the general message.
std::string tls_error_text(const std::error_code& ec) {
  if (ec.category() == asio::error::get_ssl_category()) {
    const char* reason = ERR_reason_error_string(static_cast<unsigned long>(ec.value()));
    if (reason != nullptr) return std::string("TLS: ") + reason;
  }
  return ec.message();
}

// Sends both queries, then reads two framed answers and sorts them by id.
template <class Stream>
asio::awaitable<Exchange> ask(Stream& stream, const Queries& queries) {
  std::error_code ec;
  // One write carries both queries, so the server has the second without waiting for the first
  // answer. The joined text is a local because async_write refers to its bytes until it completes.
  const std::string out = framed(queries.a) + framed(queries.aaaa);
  co_await asio::async_write(stream, asio::buffer(out), asio::redirect_error(asio::use_awaitable, ec));
  if (ec) co_return std::unexpected(ec.message());
  Replies replies;
  bool have_a = false, have_aaaa = false;
  // The server may answer in either order, so each message is filed by its id. One with an unknown
  // id, or a repeat of an answer already held, is read and dropped, and the loop goes on; only the
  // caller's time limit bounds it. If both ids were equal, the first message would go to `a` and
  // the second to `aaaa`.
  while (!have_a || !have_aaaa) {
    std::array<unsigned char, 2> length{};
    co_await asio::async_read(stream, asio::buffer(length), asio::redirect_error(asio::use_awaitable, ec));
    // An end of stream here falls where a new message should begin and gets its own wording; one
    // inside a message body keeps the general text.
    if (ec) co_return std::unexpected(ec == asio::error::eof ? std::string("the server closed the connection")
                                                            : ec.message());
    // Undoes the framing: 0x01, 0x2C gives a buffer of 300 bytes, and async_read returns without
    // an error only when it has filled all of them.
    std::string message(static_cast<std::size_t>(length[0] << 8 | length[1]), '\0');
    co_await asio::async_read(stream, asio::buffer(message), asio::redirect_error(asio::use_awaitable, ec));
    if (ec) co_return std::unexpected(ec.message());
    const auto id = message_id(message);
    if (!have_a && id == queries.id_a) {
      replies.a = std::move(message);
      have_a = true;
    } else if (!have_aaaa && id == queries.id_aaaa) {
      replies.aaaa = std::move(message);
      have_aaaa = true;
    }
  }
  co_return replies;
}

asio::awaitable<Exchange> talk_tls(asio::ip::tcp::socket socket, asio::ssl::context& tls, const ServerEntry& server,
                                   const Queries& queries) {
  asio::ssl::stream<asio::ip::tcp::socket> stream(std::move(socket), tls);
  // The parse is only a test: an error means the server name is a host name and not an address.
  std::error_code parse_error;
  asio::ip::make_address(server.server_name, parse_error);
  // SNI carries names only (RFC 6066).
  if (parse_error) SSL_set_tlsext_host_name(stream.native_handle(), server.server_name.c_str());
  // Both settings must be in place before the handshake, which is where they act: verify_peer
  // makes an unaccepted certificate chain fail it, and the callback also requires the certificate
  // to match the server name.
  stream.set_verify_mode(asio::ssl::verify_peer);
  stream.set_verify_callback(asio::ssl::host_name_verification(server.server_name));
  std::error_code ec;
  co_await stream.async_handshake(asio::ssl::stream_base::client, asio::redirect_error(asio::use_awaitable, ec));
  if (ec) co_return std::unexpected(tls_error_text(ec));
  co_return co_await ask(stream, queries);
}

// Owns the socket for as long as `ask` borrows it, and gives the plain case the same awaitable
// type as talk_tls, so exchange_stream can pick either.
asio::awaitable<Exchange> talk_tcp(asio::ip::tcp::socket socket, const Queries& queries) {
  co_return co_await ask(socket, queries);
}

asio::awaitable<std::expected<std::string, std::string>> post(http::Client& client, http::Request request,
                                                              rt::CancelToken token) {
  auto response = co_await client.send(std::move(request), token);
  if (!response) co_return std::unexpected(response.error().message);
  // Any other status is a failure, redirects and other 2xx codes included, and its body is not
  // read.
  if (response->status() != 200)
    co_return std::unexpected("the server answered HTTP " + std::to_string(response->status()));
  std::string body;
  for (;;) {
    auto chunk = co_await response->next_chunk(token);
    if (!chunk) co_return std::unexpected(chunk.error().message);
    // An empty optional marks the end of the body; an error was already handled above.
    if (!*chunk) break;
    body += **chunk;
    // Tested after each chunk, so an endless body is given up at the first chunk that crosses the
    // limit.
    if (body.size() > kMaxHttpAnswer) co_return std::unexpected(std::string("the answer is too long"));
  }
  co_return body;
}

std::string url_of(const ServerEntry& server) {
  const bool v6_literal = server.server_name.find(':') != std::string::npos;
  const std::string host = v6_literal ? "[" + server.server_name + "]" : server.server_name;
  return "https://" + host + ":" + std::to_string(server.port) + server.path;
}

http::Request dns_post(const ServerEntry& server, const std::string& message) {
  http::Request request;
  request.method = "POST";
  request.url = url_of(server);
  request.headers = {{"Content-Type", "application/dns-message"}, {"Accept", "application/dns-message"}};
  request.body = std::make_shared<const std::string>(message);
  return request;
}

asio::awaitable<Exchange> post_both(http::Client& client, const ServerEntry& server, const Queries& queries,
                                    rt::CancelToken token) {
  using namespace asio::experimental::awaitable_operators;
  auto a = post(client, dns_post(server, queries.a), token);
  auto aaaa = post(client, dns_post(server, queries.aaaa), token);
  // `post` reports failures as values, not exceptions, so a failed half does not cancel the other:
  // both run to their end before either result is looked at. When both fail, the text of the A
  // query is the one returned.
  auto [ra, raaaa] = co_await (std::move(a) && std::move(aaaa));
  if (!ra) co_return std::unexpected(ra.error());
  if (!raaaa) co_return std::unexpected(raaaa.error());
  co_return Replies{std::move(*ra), std::move(*raaaa)};
}

// Cancels the token when the time is up, so the transfers end through the transport's own path.
asio::awaitable<void> expire_then_cancel(asio::steady_timer& timer, rt::CancelToken token) {
  std::error_code ec;
  co_await timer.async_wait(asio::redirect_error(asio::use_awaitable, ec));
  // An error means the wait was cancelled because the transfers finished first; the token is then
  // left alone.
  if (!ec) token.cancel();
}

}  // namespace

asio::awaitable<Exchange> exchange_stream(const ServerEntry& server, asio::ssl::context* tls,
                                          net::AdapterChoice adapter, const Queries& queries,
                                          std::chrono::milliseconds timeout) {
  // Connecting and talking are limited one after the other, so a timeout of 4000 ms allows about 8
  // s in all.
  const asio::ip::tcp::endpoint endpoint(server.address, server.port);
  const std::optional<std::chrono::nanoseconds> connect_limit = timeout;
  auto socket = co_await connect_tcp(std::move(adapter), endpoint, connect_limit);
  if (!socket) co_return std::unexpected(net::display_connect_error(socket.error()));
  // The context pointer alone selects TLS; the entry's transport field is not consulted. Neither
  // coroutine starts before `within` awaits it, so connecting uses up none of its time.
  auto talk = tls != nullptr ? talk_tls(std::move(*socket), *tls, server, queries) : talk_tcp(std::move(*socket), queries);
  auto out = co_await within(std::move(talk), timeout);
  if (!out) co_return std::unexpected(std::string(kTimedOut));
  co_return std::move(*out);
}

asio::awaitable<Exchange> exchange_https(http::Client& client, const ServerEntry& server, const Queries& queries,
                                         std::chrono::milliseconds timeout) {
  using namespace asio::experimental::awaitable_operators;
  rt::CancelToken token;
  asio::steady_timer timer(co_await asio::this_coro::executor);
  timer.expires_after(timeout);
  auto both = post_both(client, server, queries, token);
  auto expire = expire_then_cancel(timer, token);
  auto first = co_await (std::move(both) || std::move(expire));
  // Reached whichever side won, so the token ends up cancelled on both paths.
  token.cancel();
  // Any index but 0 means the timer won. Its text is returned instead of the cancellation error
  // the transfers would report.
  if (first.index() != 0) co_return std::unexpected(std::string(kTimedOut));
  co_return std::move(std::get<0>(first));
}

}  // namespace dns::detail
