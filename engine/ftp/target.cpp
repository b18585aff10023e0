/*
 * Builds the FtpTarget that a download's sessions share, and turns FTP client failures into
 * download errors. parse_address takes the server, log-in and path from the URL, the headers and
 * the options, and prepares the TLS settings, so a bad address or missing certificates are
 * reported before any connection is tried. Errors pass through one check for the no-certificates
 * text, which gives that case its own error instead of a general network one. The last function
 * rewrites a URL without its password.
 */
#include "engine/ftp/target.h"

#include "core/utf8.h"
#include "core/ascii.h"
#include "engine/http/base64.h"
#include "engine/files/internal/unicode.h"
#include "engine/transfer/scheme_table.h"

#include <algorithm>

namespace ftp {
namespace {

// Percent-decoded; invalid UTF-8 becomes U+FFFD.
std::string percent_decode(std::string_view text) { return unicode::lossy(url::percent_decode(text)); }

using download::DownloadError;
using download::NetKind;

// Upper bound of the idle pool, whatever number of connections the options ask for.
constexpr std::size_t kMaxIdle = 128;

}  // namespace

bool is_ftp_scheme(std::string_view scheme) { return download::transfer_for(scheme) == download::TransferKind::Ftp; }
bool is_ftp_scheme(const url::Url& address) { return is_ftp_scheme(address.scheme()); }

// Searches anywhere in the text, since the known words may be wrapped in a longer message.
bool holds_no_certificates_text(std::string_view text) {
  return text.find(tls::kNoCertificatesText) != std::string_view::npos;
}

// Reduces a reply to its code and the words of its first line: code 550 with "550-No such
// file\r\n550 End" gives "No such file". A body that does not start with the code keeps its first
// line whole, and a body of just "550" gives empty text.
DownloadError reply_error(std::uint32_t code, std::string_view body) {
  std::string text(unicode::trim(unicode::lossy(body)));
  const std::string digits = std::to_string(code);
  std::string_view rest = text;
  if (rest.starts_with(digits)) {
    rest.remove_prefix(digits.size());
    while (!rest.empty() && (rest.front() == '-' || rest.front() == ' ')) rest.remove_prefix(1);
  }
  if (const auto nl = rest.find('\n'); nl != std::string_view::npos) {
    rest = rest.substr(0, nl);
    if (!rest.empty() && rest.back() == '\r') rest.remove_suffix(1);
  }
  return DownloadError::FtpReply{code, std::string(unicode::trim(rest))};
}

DownloadError error_to_download_error(const ClientError& error, NetKind kind) {
  switch (error.kind) {
    case ClientError::Kind::Io: {
      // A time-out overrides the caller's kind, so a caller that passes Lost still gets Timeout.
      // Comparing with the errc condition also matches the platform's own time-out codes.
      if (error.io == std::errc::timed_out) return DownloadError::Net{NetKind::Timeout, {}};
      return download::error_from_text(kind, display_client_error(error));
    }
    case ClientError::Kind::Tls:
      if (holds_no_certificates_text(error.text)) return DownloadError::NoCertificates{};
      return DownloadError::Net{NetKind::Tls, error.text};
    case ClientError::Kind::Reply:
      return reply_error(error.code, error.text);
    case ClientError::Kind::Malformed:
    // These two share the general text below, under the caller's kind.
    case ClientError::Kind::BadAddress:
      break;
  }
  return download::error_from_text(kind, display_client_error(error));
}

std::optional<std::pair<std::string, std::string>> basic_credentials(const http::HeaderList& headers) {
  return http::basic_credentials(headers);
}


download::Result<std::shared_ptr<FtpTarget>> parse_address(const url::Url& address, const http::HeaderList& headers,
                                                           const download::DownloadOptions& options) {
  return parse_address(address, headers, options, {});
}

// Fails only for an empty host or TLS settings that can't be made; other odd input falls back to
// defaults.
download::Result<std::shared_ptr<FtpTarget>> parse_address(const url::Url& address, const http::HeaderList& headers,
                                                           const download::DownloadOptions& options,
                                                           std::vector<std::vector<std::uint8_t>> extra_certificates) {
  auto target = std::make_shared<FtpTarget>();
  const auto scheme = address.scheme();
  // Explicit TLS starts on the ordinary FTP port and upgrades there; only implicit TLS has its own
  // default, 990.
  std::uint16_t default_port = 21;
  if (scheme == "ftpes") {
    target->security = FtpSecurity::Explicit;
  } else if (scheme == "ftps") {
    target->security = FtpSecurity::Implicit;
    default_port = 990;
  }

  if (address.host().empty()) return std::unexpected(DownloadError::Net{NetKind::Connect, "the address has no server"});
  target->host = std::string(address.host_unbracketed());

  std::string user, password;
  const auto header = address.password().empty() ? basic_credentials(headers) : std::nullopt;
  if (header) {
    user = header->first;
    password = header->second;
  } else {
    user = percent_decode(address.username());
    password = percent_decode(address.password());
  }
  // Applies only without a password: an empty user, "ftp" and "anonymous" all log in as
  // "anonymous", while any other user keeps the empty password.
  if (password.empty() && (user.empty() || user == "ftp" || user == "anonymous")) {
    user = "anonymous";
    password = "zaro@";
  }
  target->user = std::move(user);
  target->password = std::move(password);

  std::string_view path = address.path();
  // Only the slash that separates host and path goes, and before decoding: "/pub/a.txt" gives
  // "pub/a.txt", while "/%2Fpub/a.txt" gives "/pub/a.txt".
  if (path.starts_with('/')) path.remove_prefix(1);
  // The transfer-type suffix is cut before decoding, so a file name holding an encoded "%3Btype="
  // keeps it.
  if (const auto type = path.rfind(";type="); type != std::string_view::npos) path = path.substr(0, type);
  target->path = percent_decode(path);

  target->port = address.port().value_or(default_port);

  if (target->security != FtpSecurity::Plain) {
    // Must come before extra_certificates is moved into the target below.
    auto settings = net::tls_settings(extra_certificates);
    if (!settings) {
      const std::string text = tls::setup_error_text(settings.error());
      if (holds_no_certificates_text(text)) return std::unexpected(DownloadError::NoCertificates{});
      return std::unexpected(DownloadError::Net{NetKind::Tls, download::strip_os_error_code(text)});
    }
    target->tls = std::move(*settings);
  }

  target->dns = options.dns;
  target->pinned = options.hosts;
  target->extra_certificates = std::move(extra_certificates);
  target->adapter = options.adapter;
  target->connect_timeout = options.connect_timeout;
  target->read_timeout = options.read_timeout;
  target->passive = options.ftp_passive;
  // Room for one idle session per connection, within 1 to 128: 0 connections gives 1, 500 gives
  // 128.
  target->idle_limit = std::clamp<std::size_t>(options.connections, 1, kMaxIdle);
  return target;
}

}  // namespace ftp

namespace download {

DownloadError error_from_text(NetKind kind, std::string_view text) {
  if (ftp::holds_no_certificates_text(text)) return DownloadError::NoCertificates{};
  return DownloadError::Net{kind, std::string(text)};
}

}  // namespace download

namespace net {

url::Url without_password(const url::Url& address) {
  if (address.password().empty()) return address;
  // Rebuilt from the serialised form, whose parts are already encoded.
  std::string text(address.scheme());
  text += "://";
  text += address.username();
  text += '@';
  // The plain host() is used here, not host_unbracketed(): an IPv6 address needs its brackets to
  // be parsed again next to a port.
  text += address.host();
  if (address.port()) text += ':' + std::to_string(*address.port());
  text += address.path();
  if (const auto q = address.query()) text += '?' + std::string(*q);
  if (const auto f = address.fragment()) text += '#' + std::string(*f);
  auto parsed = url::Url::parse(text);
  return parsed ? *parsed : address;
}

}  // namespace net
