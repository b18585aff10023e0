/*
 * Builds OpenSSL client contexts and decides whether the system has roots to check servers with.
 * Without extra roots, tls_settings first asks init_platform_verifier_once; if no usable store is
 * found it hands out a context that refuses every server, otherwise it loads the default locations
 * and then the extra roots. Two atomics share the result and the number of looks between threads.
 * Failure texts come from the calling thread's OpenSSL error queue, which error_text drains.
 */
#include "engine/http/tls.h"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>

namespace tls {
namespace {

// Relaxed order is enough because the flag publishes no other data; threads that race past it
// merely look twice.
std::atomic<bool> g_ready{false};
std::atomic<std::uint64_t> g_setups{0};

// A folder of hashed certificate links ("5ad8a5d6.0"), as OpenSSL looks roots up in it.
bool has_hashed_certificates(const std::filesystem::path& dir) {
  std::error_code ec;
  // The error_code overloads keep a missing or unreadable folder from throwing; it simply ends the
  // loop and counts as no certificates.
  for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    const auto dot = name.find('.');
    if (dot == 8 && dot + 1 < name.size()) return true;
  }
  return false;
}

// Whether OpenSSL's default locations (SSL_CERT_FILE and SSL_CERT_DIR when set) hold any root.
bool system_store_usable() {
  X509_STORE* store = X509_STORE_new();
  if (!store) return false;
  ERR_set_mark();
  const bool loaded = X509_STORE_set_default_paths(store) == 1;
  ERR_pop_to_mark();  // a missing file or folder is an answer here, not an error to keep
  // Only a certificate file fills the store at once. OpenSSL reads folders on lookup, so zero
  // objects here doesn't settle the matter and the folders are scanned below.
  bool usable = loaded && sk_X509_OBJECT_num(X509_STORE_get0_objects(store)) > 0;
  X509_STORE_free(store);
  if (usable) return true;
  const char* dirs = std::getenv(X509_get_default_cert_dir_env());
  std::string_view list = dirs ? dirs : X509_get_default_cert_dir();
  // "/a:/b" is tried as /a, then /b; without a colon, substr takes the rest and the loop ends.
  while (!list.empty()) {
    const auto colon = list.find(':');
    if (has_hashed_certificates(std::filesystem::path(list.substr(0, colon)))) return true;
    if (colon == std::string_view::npos) break;
    list.remove_prefix(colon + 1);
  }
  return false;
}

// Returning 0 makes the handshake fail, and the queued entry carries the text that error_text
// later appends as extra data.
int refuse_every_server(X509_STORE_CTX* ctx, void*) {
  X509_STORE_CTX_set_error(ctx, X509_V_ERR_APPLICATION_VERIFICATION);
  ERR_raise_data(ERR_LIB_SSL, SSL_R_CERTIFICATE_VERIFY_FAILED, "%s", std::string(kNoCertificatesText).c_str());
  return 0;
}

std::expected<Context, SetupError> new_context() {
  SSL_CTX* raw = SSL_CTX_new(TLS_client_method());
  if (!raw) return std::unexpected(SetupError{SetupError::Kind::NoContext, error_text("")});
  Context ctx(raw, SSL_CTX_free);
  if (SSL_CTX_set_min_proto_version(raw, TLS1_2_VERSION) != 1 || SSL_CTX_set_max_proto_version(raw, TLS1_3_VERSION) != 1)
    return std::unexpected(SetupError{SetupError::Kind::NoProtocolVersions, error_text("")});
  // An OpenSSL client doesn't enforce the certificate check by default; this makes a failed check
  // end the handshake.
  SSL_CTX_set_verify(raw, SSL_VERIFY_PEER, nullptr);
  return ctx;
}

}  // namespace

bool init_platform_verifier_once() {
  if (g_ready.load(std::memory_order_relaxed)) return true;
  g_setups.fetch_add(1, std::memory_order_relaxed);
  // A failed look isn't remembered, so certificates installed while the program runs are found by
  // a later call.
  if (!system_store_usable()) return false;
  g_ready.store(true, std::memory_order_relaxed);
  return true;
}

std::uint64_t platform_verifier_setups() { return g_setups.load(std::memory_order_relaxed); }

std::expected<Context, SetupError> no_roots_config() {
  auto ctx = new_context();
  if (!ctx) return ctx;
  // The callback replaces OpenSSL's whole chain check, so nothing in the store can make a server
  // pass.
  SSL_CTX_set_cert_verify_callback(ctx->get(), &refuse_every_server, nullptr);
  return ctx;
}

std::string setup_error_text(const SetupError& error) {
  if (!error.detail.empty()) return error.detail;
  switch (error.kind) {
    case SetupError::Kind::NoContext: return "cannot make a TLS context";
    case SetupError::Kind::NoProtocolVersions: return "TLS 1.2 and 1.3 can't be enabled";
    case SetupError::Kind::UnreadableRoot: return "an extra root certificate can't be read";
    case SetupError::Kind::UnusableRoot: return "an extra root certificate can't be used";
  }
  return "cannot make a TLS context";
}

std::string error_text(std::string_view fallback) {
  std::string out;
  const char* data = nullptr;
  int flags = 0;
  // Entries come oldest first and are joined as "first; second: extra data".
  while (const unsigned long code = ERR_get_error_all(nullptr, nullptr, nullptr, &data, &flags)) {
    char buf[256];
    ERR_error_string_n(code, buf, sizeof buf);
    if (!out.empty()) out += "; ";
    out += buf;
    // The extra data is readable as text only when ERR_TXT_STRING is set.
    if (data && *data && (flags & ERR_TXT_STRING)) {
      out += ": ";
      out += data;
    }
  }
  return out.empty() ? std::string(fallback) : out;
}

}  // namespace tls

namespace net {

std::expected<tls::Context, tls::SetupError> tls_settings(
    const std::vector<std::vector<std::uint8_t>>& extra_roots_der) {
  if (extra_roots_der.empty() && !tls::init_platform_verifier_once()) return tls::no_roots_config();
  auto ctx = tls::new_context();
  if (!ctx) return ctx;
  ERR_set_mark();
  SSL_CTX_set_default_verify_paths(ctx->get());  // may find nothing when only extra roots count
  ERR_pop_to_mark();
  X509_STORE* store = SSL_CTX_get_cert_store(ctx->get());
  for (const auto& der : extra_roots_der) {
    // d2i_X509 moves the pointer it is given past the parsed bytes, hence a local copy.
    const unsigned char* p = der.data();
    X509* cert = d2i_X509(nullptr, &p, static_cast<long>(der.size()));
    if (!cert) return std::unexpected(tls::SetupError{tls::SetupError::Kind::UnreadableRoot, tls::error_text("")});
    const int added = X509_STORE_add_cert(store, cert);
    // The store holds its own reference after a successful add, so this one is released either
    // way.
    X509_free(cert);
    if (added != 1) return std::unexpected(tls::SetupError{tls::SetupError::Kind::UnusableRoot, tls::error_text("")});
  }
  return ctx;
}

}  // namespace net
