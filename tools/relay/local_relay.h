#pragma once
// The local relay: an HTTP/1.1 proxy on 127.0.0.1 (a port the system picks) through which the
// external tools reach the network while a network adapter is chosen. It takes CONNECT and
// absolute-form http requests, one per connection, with Basic proxy credentials whose password is
// a 36-digit token made at each start; it resolves names with the program's DNS settings and
// connects from the chosen adapter, never through a proxy. It runs on a runtime of its own (two
// workers) until the process ends. bump_changes ends every connection that is moving bytes.

#include "core/io_error.h"
#include "engine/net/adapters.h"
#include "engine/net/dns_config.h"

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <string>

namespace relay {

// The adapter and DNS settings one relay connection uses; read once per connection.
struct RelayNetwork {
  net::AdapterChoice adapter{};
  dns::DnsConfig dns{};
};
using NetworkSource = std::function<RelayNetwork()>;

class LocalRelay {
 public:
  struct Impl;
  // Listens and starts serving; the I/O error of the bind, or "no random numbers".
  [[nodiscard]] static std::expected<std::shared_ptr<LocalRelay>, IoError> start(NetworkSource source);
  ~LocalRelay();
  LocalRelay(const LocalRelay&) = delete;
  LocalRelay& operator=(const LocalRelay&) = delete;

  [[nodiscard]] const std::string& token() const;
  [[nodiscard]] std::uint16_t port() const;
  // "http://vorq:<token>@127.0.0.1:<port>": for the tools' environment only, never a command line.
  [[nodiscard]] std::string proxy_address() const;
  // Ends every connection that is tunnelling or forwarding; new ones are served as before.
  void bump_changes();
  // Connections currently open (tests).
  [[nodiscard]] std::size_t open_connections() const;

 private:
  explicit LocalRelay(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace relay
