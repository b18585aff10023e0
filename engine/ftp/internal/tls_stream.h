#pragma once
// TLS plumbing shared by the control and data connections (OpenSSL under Asio's stream).

#include "engine/ftp/client_error.h"
#include "engine/ftp/data_connection.h"
#include "engine/http/tls.h"

#include <asio/ip/tcp.hpp>
#include <asio/ssl/error.hpp>
#include <asio/ssl/stream.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <system_error>

typedef struct ssl_st SSL;
typedef struct ssl_session_st SSL_SESSION;

namespace ftp::detail {

using TlsStream = asio::ssl::stream<asio::ip::tcp::socket>;

// A client SSL of the shared settings, checking `host` (SNI and name check for names, the IP
// entries for addresses) and offering `resume` when given. Owned by the caller until a stream
// takes it.
[[nodiscard]] ClientResult<SSL*> new_client_ssl(const tls::Context& context, const std::string& host,
                                                SSL_SESSION* resume);
// The words of a failed handshake: the no-certificates text for the store-less settings, else the
// TLS library's reason and the certificate check's verdict. Empties this thread's error queue.
[[nodiscard]] std::string handshake_error_text(SSL* ssl, const std::error_code& ec);
// A failed read or write: Tls for TLS-layer errors, else Io.
[[nodiscard]] ClientError stream_error(const std::error_code& ec);
// Loopback-exempt comparison of a peer with the expected address (IPv4-mapped forms unwrapped).
[[nodiscard]] bool same_address(const asio::ip::address& a, const asio::ip::address& b);

}  // namespace ftp::detail

namespace ftp {

struct DataStream::Impl {
  std::optional<asio::ip::tcp::socket> plain;
  std::optional<detail::TlsStream> tls;
  std::uint64_t received = 0;
  bool ended = false;
};

}  // namespace ftp
