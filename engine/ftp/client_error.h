#pragma once
// The FTP client's own failure, before the engine turns it into a DownloadError
// (ftp::error_to_download_error in engine/ftp/target.h).

#include <cstdint>
#include <expected>
#include <string>
#include <system_error>

namespace ftp {

struct ClientError {
  enum class Kind : std::uint8_t {
    Io,          // the connection failed: `io` and its display text
    Tls,         // the TLS handshake or a TLS read or write failed: OpenSSL's text
    Reply,       // an unexpected reply: `code` and the reply's whole text (code and all lines)
    Malformed,   // the server's answer does not read as an FTP reply (or a PASV/EPSV/SIZE body)
    BadAddress,  // a data address the client can't use
  };
  Kind kind = Kind::Io;
  std::error_code io{};  // Io only; std::errc::timed_out for a wait that ran out
  std::uint32_t code = 0;
  std::string text{};
};

template <class T>
using ClientResult = std::expected<T, ClientError>;

[[nodiscard]] ClientError io_error(std::error_code code, std::string text);
[[nodiscard]] ClientError tls_error(std::string text);
[[nodiscard]] ClientError reply_failure(std::uint32_t code, std::string text);
[[nodiscard]] ClientError malformed(std::string text);
// The client's own wording: the text, or for a reply "{text}" as the server sent it.
[[nodiscard]] std::string display_client_error(const ClientError& error);

}  // namespace ftp
