/*
 * Opens and reads FTP data connections. The parse functions turn a server's passive reply into an
 * endpoint or a port, port_command writes the active-mode counterpart, and a DataConnector makes
 * the TCP connection through net::connect_stream. DataStream then reads from either the TLS stream
 * or the plain socket held in its Impl, counting bytes until the first clean end. The detail
 * helpers prepare an SSL object for the server's host and turn handshake and stream errors into
 * client errors.
 */
#include "engine/ftp/data_connection.h"

#include "engine/ftp/internal/tls_stream.h"

#include <asio/redirect_error.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

#include <charconv>

namespace ftp {
namespace detail {

// On success the caller owns the returned SSL and must free it. `resume` may be null; otherwise
// SSL_set_session takes its own reference, so the caller keeps the one it passed.
ClientResult<SSL*> new_client_ssl(const tls::Context& context, const std::string& host, SSL_SESSION* resume) {
  if (!context) return std::unexpected(tls_error("no TLS settings for this server"));
  SSL* ssl = SSL_new(context.get());
  if (ssl == nullptr) return std::unexpected(tls_error(tls::error_text("cannot start a TLS connection")));
  std::error_code parse_error;
  (void)asio::ip::make_address(host, parse_error);
  int ok = 1;
  // The parse only tells a name from an IP literal. A name is sent as SNI and checked against the
  // certificate's names; SNI can't carry an IP literal, so that is checked against the
  // certificate's IP entries instead.
  if (parse_error) {
    ok = SSL_set_tlsext_host_name(ssl, host.c_str()) == 1 && SSL_set1_host(ssl, host.c_str()) == 1;
  } else {
    ok = X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl), host.c_str()) == 1;
  }
  if (ok && resume != nullptr) ok = SSL_set_session(ssl, resume) == 1;
  if (!ok) {
    SSL_free(ssl);
    return std::unexpected(tls_error(tls::error_text("cannot set up the TLS connection")));
  }
  return ssl;
}

// Joins the transport's reason with the certificate verdict when there is one, for example
// "certificate verify failed: certificate has expired". A null `ssl` counts as having no verdict.
std::string handshake_error_text(SSL* ssl, const std::error_code& ec) {
  const long verdict = ssl ? SSL_get_verify_result(ssl) : X509_V_OK;
  if (verdict == X509_V_ERR_APPLICATION_VERIFICATION) {  // only the store-less settings refuse this way
    // OpenSSL's error queue belongs to the thread, not the connection; entries left here could be
    // blamed on a later operation.
    ERR_clear_error();
    return std::string(tls::kNoCertificatesText);
  }
  std::string text;
  if (ec.category() == asio::error::get_ssl_category()) {
    // Returns null for a code OpenSSL has no text for, hence the fallback to the error code's own
    // message.
    const char* reason = ERR_reason_error_string(static_cast<unsigned long>(ec.value()));
    text = reason ? reason : ec.message();
  } else if (ec == asio::error::eof || ec == asio::ssl::error::stream_truncated) {
    text = "the server closed the connection during the TLS handshake";
  } else {
    text = ec.message();
  }
  if (verdict != X509_V_OK) {
    text += ": ";
    text += X509_verify_cert_error_string(verdict);
  }
  ERR_clear_error();
  return text;
}

// A cut-off TLS stream becomes a TLS error, a plain end of stream an I/O error.
// DataStream::read_some treats both as the end of the data and so never passes them here.
ClientError stream_error(const std::error_code& ec) {
  if (ec.category() == asio::error::get_ssl_category()) {
    const char* reason = ERR_reason_error_string(static_cast<unsigned long>(ec.value()));
    ERR_clear_error();
    return tls_error(reason ? reason : ec.message());
  }
  if (ec == asio::ssl::error::stream_truncated) return tls_error("the TLS connection was cut off");
  if (ec == asio::error::eof) return io_error(ec, "the server closed the connection");
  return io_error(ec, ec.message());
}

// Compares after unwrapping IPv4-mapped IPv6 addresses, because a dual-stack socket reports an
// IPv4 peer as ::ffff:a.b.c.d, which would otherwise differ from a.b.c.d.
bool same_address(const asio::ip::address& a, const asio::ip::address& b) {
  auto plain = [](const asio::ip::address& ip) -> asio::ip::address {
    if (ip.is_v6() && ip.to_v6().is_v4_mapped()) return asio::ip::make_address_v4(asio::ip::v4_mapped, ip.to_v6());
    return ip;
  };
  return plain(a) == plain(b);
}

}  // namespace detail

namespace {

asio::awaitable<net::ConnectResult<asio::ip::tcp::socket>> connect_plain(asio::ip::tcp::endpoint target) {
  net::AdapterChoice none;
  co_return co_await net::connect_stream(target, std::move(none));
}

bool is_decimal_digit(char c) { return c >= '0' && c <= '9'; }

// A decimal number of at most `max` from the front of `text`; the digits are consumed.
std::optional<unsigned> take_number(std::string_view& text, unsigned max) {
  unsigned value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Fails on no leading digit, on overflow and above `max`, leaving `text` untouched. from_chars
  // skips no white space and accepts no sign for an unsigned value.
  if (ec != std::errc{} || value > max) return std::nullopt;
  text.remove_prefix(static_cast<std::size_t>(end - text.data()));
  return value;
}

}  // namespace

DataConnector plain_data_connector() { return [](asio::ip::tcp::endpoint target) { return connect_plain(target); }; }

DataConnector adapter_data_connector(net::AdapterChoice choice) {
  return [choice = std::move(choice)](asio::ip::tcp::endpoint target) {
    return connect_data_through_adapter(choice, target);
  };
}

asio::awaitable<net::ConnectResult<asio::ip::tcp::socket>> connect_data_through_adapter(
    net::AdapterChoice choice, asio::ip::tcp::endpoint target) {
  // connect_stream applies exactly the adapter rules of a data connection.
  co_return co_await net::connect_stream(target, std::move(choice));
}

std::optional<asio::ip::tcp::endpoint> parse_pasv_reply(std::string_view message) {
  // The six numbers may stand with or without brackets; take the first run of six.
  for (std::size_t start = 0; start < message.size(); ++start) {
    // A candidate starts only at the first digit of a number. Otherwise 1192, refused as above
    // 255, would be tried again from its second digit and pass as 192.
    if (!is_decimal_digit(message[start]) || (start > 0 && is_decimal_digit(message[start - 1]))) continue;
    // Each candidate works on its own view, so a failed one consumes nothing from `message`. A
    // lone number followed by a space fails at the missing comma and the search moves on.
    std::string_view rest = message.substr(start);
    unsigned n[6];
    bool good = true;
    for (int i = 0; i < 6 && good; ++i) {
      const auto v = take_number(rest, 255);
      if (!v) {
        good = false;
        break;
      }
      n[i] = *v;
      if (i < 5) {
        if (rest.empty() || rest.front() != ',') good = false;
        else rest.remove_prefix(1);
      }
    }
    if (!good) continue;
    const asio::ip::address_v4 ip({static_cast<unsigned char>(n[0]), static_cast<unsigned char>(n[1]),
                                   static_cast<unsigned char>(n[2]), static_cast<unsigned char>(n[3])});
    // The high byte comes first: 19,137 gives 19 * 256 + 137 = 5001. With both numbers at most 255
    // the result is at most 65535, so the cast loses nothing.
    return asio::ip::tcp::endpoint(ip, static_cast<std::uint16_t>(n[4] * 256 + n[5]));
  }
  return std::nullopt;
}

std::optional<std::uint16_t> parse_epsv_reply(std::string_view message) {
  const auto open = message.find('(');
  if (open == std::string_view::npos) return std::nullopt;
  std::string_view rest = message.substr(open + 1);
  // Makes the reads of rest[0] to rest[2] below valid.
  if (rest.size() < 5) return std::nullopt;
  const char d = rest[0];
  if (d < 33 || d > 126 || rest[1] != d || rest[2] != d) return std::nullopt;
  rest.remove_prefix(3);
  // For "(|||6446|)" the delimiter is '|', take_number consumes 6446 and "|)" must follow; text
  // after the bracket is ignored.
  const auto port = take_number(rest, 65535);
  if (!port || *port == 0 || rest.size() < 2 || rest[0] != d || rest[1] != ')') return std::nullopt;
  return static_cast<std::uint16_t>(*port);
}

std::string port_command(const asio::ip::tcp::endpoint& listen) {
  auto ip = listen.address();
  // A dual-stack listener gives its IPv4 address in mapped form; unwrapped, it takes the PORT
  // branch instead of EPRT.
  if (ip.is_v6() && ip.to_v6().is_v4_mapped()) ip = asio::ip::make_address_v4(asio::ip::v4_mapped, ip.to_v6());
  const unsigned port = listen.port();
  if (ip.is_v4()) {
    const auto b = ip.to_v4().to_bytes();
    // The port goes out as high and low byte: 5001 becomes 19,137, the reverse of
    // parse_pasv_reply.
    return "PORT " + std::to_string(b[0]) + ',' + std::to_string(b[1]) + ',' + std::to_string(b[2]) + ',' +
           std::to_string(b[3]) + ',' + std::to_string(port / 256) + ',' + std::to_string(port % 256);
  }
  // The 2 is EPRT's protocol number for IPv6.
  return "EPRT |2|" + ip.to_string() + '|' + std::to_string(port) + '|';
}

// These members are defined here because the header only declares Impl, and unique_ptr needs the
// complete type to delete it.
DataStream::DataStream() = default;
DataStream::DataStream(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
DataStream::DataStream(DataStream&&) noexcept = default;
DataStream& DataStream::operator=(DataStream&&) noexcept = default;
DataStream::~DataStream() = default;

asio::awaitable<ClientResult<std::size_t>> DataStream::read_some(std::span<std::uint8_t> buffer) {
  if (!impl_ || impl_->ended) co_return std::size_t{0};
  // Also returns 0, but without ending the stream; ended() tells this case from the end of the
  // data.
  if (buffer.empty()) co_return std::size_t{0};
  std::error_code ec;
  std::size_t n = 0;
  auto into = asio::buffer(buffer.data(), buffer.size());
  if (impl_->tls) {
    n = co_await impl_->tls->async_read_some(into, asio::redirect_error(asio::use_awaitable, ec));
  } else if (impl_->plain) {
    n = co_await impl_->plain->async_read_some(into, asio::redirect_error(asio::use_awaitable, ec));
  } else {
    co_return std::size_t{0};
  }
  // Bytes that arrived are delivered whatever `ec` holds, and the stream isn't marked as ended, so
  // the caller reads again.
  if (n > 0) {
    impl_->received += n;
    co_return n;
  }
  // Many servers close a protected data connection without a closing alert; the final reply on the
  // control connection tells whether the data was complete.
  if (!ec || ec == asio::error::eof || ec == asio::ssl::error::stream_truncated) {
    close();
    impl_->ended = true;
    co_return std::size_t{0};
  }
  auto error = detail::stream_error(ec);
  close();
  co_return std::unexpected(std::move(error));
}

bool DataStream::ended() const { return !impl_ || impl_->ended; }

std::uint64_t DataStream::received() const { return impl_ ? impl_->received : 0; }

// Closes the socket under TLS directly, without sending a closing alert. Impl stays, so received()
// still gives its count afterwards.
void DataStream::close() {
  if (!impl_) return;
  std::error_code ignored;
  if (impl_->tls) impl_->tls->lowest_layer().close(ignored);
  if (impl_->plain) impl_->plain->close(ignored);
}

}  // namespace ftp
