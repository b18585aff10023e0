#pragma once
// FTP data connections: how they are opened (passive, extended passive, active), the replaceable
// builder that makes the TCP connection for the passive modes, and the data stream of one RETR.

#include "engine/net/adapters.h"
#include "engine/ftp/client_error.h"
#include "engine/net/tcp_connect.h"

#include <asio/awaitable.hpp>
#include <asio/ip/tcp.hpp>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace ftp {

enum class DataMode : std::uint8_t {
  Active,           // PORT (IPv4) or EPRT (IPv6); the server connects to us
  Passive,          // PASV; the data connection goes to the control connection's peer address,
                    // never to the address the server writes into its answer
  ExtendedPassive,  // EPSV; the peer address with the answer's port
};

// Opens the TCP connection of a passive-mode data connection. Runs on the awaiting coroutine's
// executor; no time-out of its own (the transfer's caller bounds it).
using DataConnector =
    std::function<asio::awaitable<net::ConnectResult<asio::ip::tcp::socket>>(asio::ip::tcp::endpoint)>;

// The plain connect (the builder a connection starts with).
[[nodiscard]] DataConnector plain_data_connector();
// Data connections through the adapter choice: each call keeps its own copy of the (shared) choice.
[[nodiscard]] DataConnector adapter_data_connector(net::AdapterChoice choice);
// No choice: plain connect. Name only: Down before any socket exists. Resolved: loopback targets
// connect unbound unless bind_loopback; otherwise the binding rule (Family) and a bound connect.
// Adapter refusals are network-unreachable errors carrying the AdapterError.
asio::awaitable<net::ConnectResult<asio::ip::tcp::socket>> connect_data_through_adapter(
    net::AdapterChoice choice, asio::ip::tcp::endpoint target);

// "(h1,h2,h3,h4,p1,p2)" anywhere in a 227 message: the address and port the server named.
[[nodiscard]] std::optional<asio::ip::tcp::endpoint> parse_pasv_reply(std::string_view message);
// "(|||port|)" (any delimiter of 33..126) in a 229 message: the port.
[[nodiscard]] std::optional<std::uint16_t> parse_epsv_reply(std::string_view message);
// "PORT h1,h2,h3,h4,p1,p2" for IPv4 (IPv4-mapped included), "EPRT |2|addr|port|" for IPv6.
[[nodiscard]] std::string port_command(const asio::ip::tcp::endpoint& listen);

// The data connection of one RETR: the TCP stream, TLS on top when the control connection asked
// for protected data. It owns its sockets and borrows nothing; dropping it closes them at once.
// One task uses it at a time.
class DataStream {
 public:
  struct Impl;
  DataStream();  // closed, already ended
  explicit DataStream(std::unique_ptr<Impl> impl);
  DataStream(DataStream&&) noexcept;
  DataStream& operator=(DataStream&&) noexcept;
  ~DataStream();

  // Reads once into `buffer` (at most its size). 0 bytes: the server ended the data (for TLS
  // without a closing alert too; the final reply on the control connection tells whether all came).
  // Fails with Io or Tls; cancelling the awaiting coroutine ends the read with an Io error.
  asio::awaitable<ClientResult<std::size_t>> read_some(std::span<std::uint8_t> buffer);
  [[nodiscard]] bool ended() const;
  [[nodiscard]] std::uint64_t received() const;  // bytes read so far
  void close();

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace ftp
