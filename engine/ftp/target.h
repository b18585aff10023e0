#pragma once
// One FTP download's target: the parsed address with everything its control connections need,
// shared by the download's connection tasks, plus the error conversion of the FTP client and the
// small FTP address helpers.

#include "core/url.h"
#include "engine/net/adapters.h"
#include "engine/net/dns_config.h"
#include "engine/download.h"
#include "engine/download_error.h"
#include "engine/ftp/client_error.h"
#include "engine/ftp/control_connection.h"
#include "engine/http/http_header.h"
#include "engine/http/server.h"
#include "engine/net/resolve.h"
#include "engine/http/tls.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ftp {

enum class FtpSecurity : std::uint8_t {
  Plain,     // "ftp": no TLS
  Explicit,  // "ftpes": plain text upgraded with AUTH TLS
  Implicit,  // "ftps": TLS from the first byte
};

struct IdleEntry {
  FtpConnection connection;
  std::chrono::steady_clock::time_point parked{};
};

// Made once per download by parse_address and shared (read-only but for the pool and the
// extended-passive flag) by its connection tasks.
struct FtpTarget {
  std::string host;  // a name as the address holds it, dotted IPv4, or IPv6 without brackets
  std::uint16_t port = 21;
  std::string user;
  std::string password;
  std::string path;  // decoded, no leading '/', no ";type=" suffix
  FtpSecurity security = FtpSecurity::Plain;
  tls::Context tls{};  // set exactly for Explicit and Implicit
  dns::DnsConfig dns{};
  std::vector<dns::PinnedHost> pinned{};
  std::vector<std::vector<std::uint8_t>> extra_certificates{};  // DER, trusted beside the system's store
  net::AdapterChoice adapter{};
  std::chrono::milliseconds connect_timeout{30'000};
  std::chrono::milliseconds read_timeout{30'000};  // also the active-mode wait for the data connection
  bool passive = true;
  std::atomic<bool> extended_passive{false};  // set (never cleared) once a server listed EPSV
  std::size_t idle_limit = 8;                 // 1..128

  std::mutex idle_lock;
  std::vector<IdleEntry> idle;  // oldest first; see engine/ftp/session_pool.h

  // What its connections learn of the server (its address, the shortest connect time), as an HTTP
  // download's client learns it; a download hands over its own record to be filled.
  std::shared_ptr<server::ServerState> server = std::make_shared<server::ServerState>();
};

// The download's address, headers and options as an FtpTarget. Fails with Net{Connect, "the address
// has no server"} for an address without a host, NoCertificates or Net{Tls, text} when the TLS
// settings of an ftps/ftpes address can't be made. No network, no files. Any thread.
[[nodiscard]] download::Result<std::shared_ptr<FtpTarget>> parse_address(const url::Url& address,
                                                                         const http::HeaderList& headers,
                                                                         const download::DownloadOptions& options);
// The same with extra trusted roots (DER) for the TLS settings (tests, private servers).
[[nodiscard]] download::Result<std::shared_ptr<FtpTarget>> parse_address(
    const url::Url& address, const http::HeaderList& headers, const download::DownloadOptions& options,
    std::vector<std::vector<std::uint8_t>> extra_certificates);

// The scheme is exactly "ftp", "ftps" or "ftpes".
[[nodiscard]] bool is_ftp_scheme(const url::Url& address);
[[nodiscard]] bool is_ftp_scheme(std::string_view scheme);

// Whether `text` contains tls::kNoCertificatesText anywhere.
[[nodiscard]] bool holds_no_certificates_text(std::string_view text);

// The FTP client's failure for users: a time-out is Net{Timeout}; TLS failures Net{Tls} (whatever
// `kind` says); replies FtpReply (reply_error); the rest Net{kind, text}; any text holding the
// no-certificates text NoCertificates. Set-up code passes Connect, transfer code Lost.
[[nodiscard]] download::DownloadError error_to_download_error(const ClientError& error, download::NetKind kind);
// FtpReply with the code and the first line of `body` after the code and its '-'/' ' separators,
// read as UTF-8 (invalid bytes replaced) and trimmed.
[[nodiscard]] download::DownloadError reply_error(std::uint32_t code, std::string_view body);

// User and password from an "Authorization: Basic ..." header ("Basic " or "basic " only);
// nothing when absent or unreadable.
[[nodiscard]] std::optional<std::pair<std::string, std::string>> basic_credentials(const http::HeaderList& headers);

}  // namespace ftp

namespace download {

// NoCertificates when `text` holds the no-certificates text, else Net{kind, text}.
[[nodiscard]] DownloadError error_from_text(NetKind kind, std::string_view text);

}  // namespace download

namespace net {

// A copy of `address` without its password (the user name stays).
[[nodiscard]] url::Url without_password(const url::Url& address);

}  // namespace net
