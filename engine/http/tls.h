#pragma once
// TLS client settings. Every TLS connection the program opens as a client checks the server's
// certificate against the system's trust store, or against the roots that SSL_CERT_FILE and
// SSL_CERT_DIR name in its place; there is no store of the program's own. The HTTP
// clients use the HTTP transport's own TLS; the engine's other TLS connections (DNS over TLS or
// HTTPS, FTPS) take the OpenSSL context that net::tls_settings makes.

#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct ssl_ctx_st;  // OpenSSL's SSL_CTX

namespace tls {

// The handshake error of a system without trusted certificates; download::wrap_client_error
// turns any error whose chain holds it into NoCertificates.
inline constexpr std::string_view kNoCertificatesText =
    "this system has no trusted certificates to check the server with (install the ca-certificates package)";

// True once the system's trust store was found usable; it is looked at until that happens, and
// never again afterwards. Any thread; lock-free.
[[nodiscard]] bool init_platform_verifier_once();
// How many times the trust store was looked at (for tests and diagnostics).
[[nodiscard]] std::uint64_t platform_verifier_setups();

// Runs init_platform_verifier_once for an HTTP client's builder and gives the builder back.
template <class Builder>
[[nodiscard]] Builder prepare_client_builder(Builder builder) {
  (void)init_platform_verifier_once();
  return builder;
}

using Context = std::shared_ptr<ssl_ctx_st>;

// Why client settings could not be made. `detail` holds OpenSSL's own words when it gave any.
struct SetupError {
  enum class Kind : std::uint8_t {
    NoContext,           // "cannot make a TLS context"
    NoProtocolVersions,  // "TLS 1.2 and 1.3 can't be enabled"
    UnreadableRoot,      // "an extra root certificate can't be read"
    UnusableRoot,        // "an extra root certificate can't be used"
  };
  Kind kind = Kind::NoContext;
  std::string detail{};
};
// OpenSSL's words when there are any, else the kind's text.
[[nodiscard]] std::string setup_error_text(const SetupError& error);

// The fallback context: TLS 1.3 and 1.2, no client certificate, and a certificate check that
// refuses every server; the refusal leaves kNoCertificatesText in OpenSSL's error queue (see
// error_text). Fails only when OpenSSL can't make a context.
[[nodiscard]] std::expected<Context, SetupError> no_roots_config();

// OpenSSL's error queue of this thread as one text, each entry's extra data included; the queue
// is emptied. `fallback` when it was empty.
[[nodiscard]] std::string error_text(std::string_view fallback);

}  // namespace tls

namespace net {

// Shared, read-only client settings: TLS 1.3 and 1.2, the peer's certificate checked against the
// system's store and, when given, the extra roots (DER), no client certificate. Without extra roots
// on a system whose store is unusable: tls::no_roots_config. Fails with OpenSSL's text (an extra
// root that does not read, a context that can't be made). Any thread. The host name check is the
// connection's (SSL_set1_host).
[[nodiscard]] std::expected<tls::Context, tls::SetupError> tls_settings(
    const std::vector<std::vector<std::uint8_t>>& extra_roots_der);

// The same settings under the name the download code uses.
[[nodiscard]] inline std::expected<tls::Context, tls::SetupError> tls_client_config(
    const std::vector<std::vector<std::uint8_t>>& extra_roots_der) {
  return tls_settings(extra_roots_der);
}

}  // namespace net
