#pragma once
// The FTP protocol client: one control connection (plain, upgraded with AUTH TLS, or TLS from the
// first byte), its commands and the data connections of its transfers.
//
// All commands are coroutines on the awaiting task's executor. None has a time-out of its own
// except the wait for the server's data connection in active mode: callers bound them (and race
// them against their CancelToken). A command that is abandoned half-way (cancelled, timed out)
// leaves the connection unusable: usable() turns false and every later command fails with an Io
// error. One task uses a connection at a time.

#include "engine/ftp/client_error.h"
#include "engine/ftp/data_connection.h"
#include "engine/ftp/reply.h"
#include "engine/http/tls.h"

#include <asio/awaitable.hpp>
#include <asio/ip/tcp.hpp>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ftp {

// What a TLS handshake checks: the shared client settings of net::tls_settings and the host as the
// address wrote it (a name is sent as SNI and matched against the certificate; an IP address is
// matched against its IP entries).
struct TlsSetup {
  tls::Context context{};
  std::string host{};
};

class FtpConnection {
 public:
  struct Impl;
  FtpConnection();  // closed: not usable, every command fails
  FtpConnection(FtpConnection&&) noexcept;
  FtpConnection& operator=(FtpConnection&&) noexcept;
  ~FtpConnection();  // closes the sockets without QUIT

  // Takes over a connected TCP stream and reads the greeting (220; a 120 is waited through).
  static asio::awaitable<ClientResult<FtpConnection>> open(asio::ip::tcp::socket socket);
  // Implicit TLS: the handshake first, then the greeting.
  static asio::awaitable<ClientResult<FtpConnection>> open_implicit(asio::ip::tcp::socket socket, TlsSetup tls);

  // AUTH TLS (234) and the handshake. A refusal is a Reply error; a bad certificate a Tls error.
  asio::awaitable<ClientResult<void>> upgrade(TlsSetup tls);
  // PBSZ 0 and PROT P: data connections are protected from now on (TLS reusing this session).
  asio::awaitable<ClientResult<void>> protect_data();
  // USER, then PASS when the server asks for it (331). 230 (or 202) is success; else a Reply error.
  asio::awaitable<ClientResult<void>> login(std::string user, std::string password);
  // TYPE I.
  asio::awaitable<ClientResult<void>> set_binary();
  // FEAT: the feature lines of a 211 answer, trimmed ("EPSV", "REST STREAM", "MDTM"...).
  asio::awaitable<ClientResult<std::vector<std::string>>> features();
  // SIZE path: the 213 answer's number. Any other answer, or a 213 whose number does not read,
  // is a Reply error with that answer.
  asio::awaitable<ClientResult<std::uint64_t>> size(std::string path);
  // MDTM path: the 213 answer's message ("20240102030405"; see ftp::parse_mdtm); else a Reply error.
  asio::awaitable<ClientResult<std::string>> modification_time(std::string path);
  // REST offset (350); also for 0.
  asio::awaitable<ClientResult<void>> restart_at(std::uint64_t offset);
  // RETR path in the current data mode: opens the data connection (PASV/EPSV then connect through
  // the data connector, or PORT/EPRT then accept), sends RETR, waits for 125/150, accepts in active
  // mode (only a connection from the control connection's peer address; others are closed), and
  // shakes hands with TLS (resuming this connection's session) when data is protected. A refusal
  // is a Reply error. The transfer stays open on this connection until finish_transfer; when the
  // stream is dropped instead, the next command first reads and discards the pending final reply.
  asio::awaitable<ClientResult<DataStream>> retrieve(std::string path);
  // Reads the final reply of the open transfer: 2xx is success; 4xx/5xx (426, 451...) a Reply error.
  asio::awaitable<ClientResult<Reply>> finish_transfer();
  // Any command line (without CRLF): its final reply, whatever the code. Fails only for I/O and
  // malformed answers. PASS lines are kept out of the transcript.
  asio::awaitable<ClientResult<Reply>> command(std::string line);
  // QUIT (best effort, its answer not awaited long by callers), then close.
  asio::awaitable<void> quit();

  // Data connection set-up; `active_wait` bounds the wait for the server's data connection.
  void set_data_mode(DataMode mode, std::chrono::milliseconds active_wait);
  [[nodiscard]] DataMode data_mode() const;
  // Replaces the builder of passive data connections; an empty one restores the plain connect.
  void set_data_connector(DataConnector connector);

  [[nodiscard]] bool usable() const;
  [[nodiscard]] bool secure() const;          // the control connection runs over TLS
  [[nodiscard]] bool data_protected() const;  // PROT P is in force
  [[nodiscard]] bool transfer_open() const;   // a RETR awaits its final reply
  [[nodiscard]] asio::ip::tcp::endpoint peer() const;
  [[nodiscard]] asio::ip::tcp::endpoint local() const;
  // Whether the last protected data connection resumed the control connection's TLS session.
  [[nodiscard]] bool last_data_session_reused() const;
  // The command lines sent so far, in order ("PASS ****" for the password).
  [[nodiscard]] const std::vector<std::string>& transcript() const;
  // The server's greeting (its 220 reply, every line of a multi-line one), read when it opened.
  [[nodiscard]] const Reply& greeting() const;
  // A number unique to this connection in the process (pool tests and logs).
  [[nodiscard]] std::uint64_t serial() const;
  void close();

 private:
  explicit FtpConnection(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace ftp
