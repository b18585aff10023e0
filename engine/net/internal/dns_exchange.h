#pragma once
// One exchange of an A and an AAAA query with one server: over a TCP stream (two-byte length
// prefix, RFC 7766; TLS on top for DNS over TLS) or as two HTTPS POSTs (RFC 8484).

#include "engine/net/adapters.h"
#include "engine/net/dns_resolver.h"

#include <asio/awaitable.hpp>

#include <chrono>
#include <cstdint>
#include <expected>
#include <string>

namespace asio::ssl {
class context;
}
namespace http {
class Client;
}

namespace dns::detail {

struct Queries {
  std::string a, aaaa;  // wire messages
  std::uint16_t id_a = 0, id_aaaa = 0;
};

struct Replies {
  std::string a, aaaa;
};

// Fails with the reason in words ("Connection refused", "TCP connect timed out", "timed out").
using Exchange = std::expected<Replies, std::string>;

// `tls` set: the handshake checks the certificate against the entry's server name. The connect
// and the exchange after it each get `timeout`.
asio::awaitable<Exchange> exchange_stream(const ServerEntry& server, asio::ssl::context* tls,
                                          net::AdapterChoice adapter, const Queries& queries,
                                          std::chrono::milliseconds timeout);

// Both queries as POSTs in parallel through `client`, whose connections are already pinned to
// the entry's address and adapter.
asio::awaitable<Exchange> exchange_https(http::Client& client, const ServerEntry& server, const Queries& queries,
                                         std::chrono::milliseconds timeout);

}  // namespace dns::detail
