#pragma once
// The shared, read-only TLS server configuration of one start of the service.

#include <asio/ssl/context.hpp>

#include <expected>
#include <memory>
#include <string>
#include <string_view>

namespace remote {

struct ServerTls {
  explicit ServerTls(asio::ssl::context c) : context(std::move(c)) {}
  asio::ssl::context context;
};

// TLS 1.3 and 1.2, AEAD ECDHE suites only, no client certificates, no ALPN; the chain is the one
// DER certificate with its PKCS #8 key. The TLS library's error text when it refuses them.
std::expected<std::shared_ptr<ServerTls>, std::string> make_server_tls(std::string_view cert_der, std::string_view key_der);

}  // namespace remote
