/*
 * Runs real OpenSSL handshakes inside one process to check which certificate roots a client
 * context accepts. make_server builds a server context from a fresh self-signed certificate and
 * keeps the same certificate as DER, so that a test can hand it to net::tls_settings as an extra
 * root. handshake then gives client and server alternate turns and reports whether both finished,
 * or why the client refused.
 */
#include "engine/http/tls.h"

#include "engine/tests/temp_dir.h"
#include "testing/self_signed_cert.h"

#include <gtest/gtest.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>

#include <cstdio>
#include <memory>

namespace {

struct Server {
  std::shared_ptr<SSL_CTX> ctx;
  std::vector<std::uint8_t> cert_der;
};

Server make_server(const engine_test::TempDir& dir) {
  const auto files = fixture::make_self_signed_cert(dir.path());
  Server s;
  s.ctx.reset(SSL_CTX_new(TLS_server_method()), SSL_CTX_free);
  EXPECT_EQ(SSL_CTX_use_certificate_file(s.ctx.get(), files.cert.c_str(), SSL_FILETYPE_PEM), 1);
  EXPECT_EQ(SSL_CTX_use_PrivateKey_file(s.ctx.get(), files.key.c_str(), SSL_FILETYPE_PEM), 1);
  FILE* f = std::fopen(files.cert.c_str(), "r");
  X509* cert = PEM_read_X509(f, nullptr, nullptr, nullptr);
  std::fclose(f);
  // With der null, i2d_X509 allocates the buffer itself, so OPENSSL_free has to release it once
  // the bytes are copied.
  unsigned char* der = nullptr;
  const int n = i2d_X509(cert, &der);
  s.cert_der.assign(der, der + n);
  OPENSSL_free(der);
  X509_free(cert);
  return s;
}

struct Handshake {
  bool ok = false;
  std::string client_error;
};

// A handshake over an in-memory pipe; the client checks the name "localhost".
Handshake handshake(SSL_CTX* client_ctx, SSL_CTX* server_ctx) {
  SSL* client = SSL_new(client_ctx);
  SSL* server = SSL_new(server_ctx);
  BIO *client_bio = nullptr, *server_bio = nullptr;
  BIO_new_bio_pair(&client_bio, 0, &server_bio, 0);
  // One BIO serves for both reading and writing, and SSL_set_bio takes it over, so the SSL_free
  // calls below release the pair too.
  SSL_set_bio(client, client_bio, client_bio);
  SSL_set_bio(server, server_bio, server_bio);
  SSL_set_connect_state(client);
  SSL_set_accept_state(server);
  SSL_set1_host(client, "localhost");
  ERR_clear_error();
  Handshake out;
  for (int round = 0; round < 20; ++round) {
    const int c = SSL_do_handshake(client);
    // Under TLS 1.3 the client is done while its last message still sits in the pipe: the server
    // needs one more turn, and the next round sees both finished.
    if (c == 1 && SSL_is_init_finished(server)) {
      out.ok = true;
      break;
    }
    if (c <= 0 && SSL_get_error(client, c) != SSL_ERROR_WANT_READ) {
      out.client_error = tls::error_text("handshake failed");
      break;
    }
    const int s = SSL_do_handshake(server);
    if (s <= 0 && SSL_get_error(server, s) != SSL_ERROR_WANT_READ) break;
  }
  SSL_free(client);
  SSL_free(server);
  ERR_clear_error();
  return out;
}

TEST(Tls, VerifierSetUpOnce) {
  ASSERT_TRUE(tls::init_platform_verifier_once()) << "this system has no usable trust store";
  // Another test in this process may have done the setup already, so the count is compared with
  // itself, not with 1.
  const auto setups = tls::platform_verifier_setups();
  EXPECT_TRUE(tls::init_platform_verifier_once());
  EXPECT_TRUE(tls::prepare_client_builder(7) == 7);
  EXPECT_EQ(tls::platform_verifier_setups(), setups);
}

TEST(Tls, ExtraRootsAndTheSystemStore) {
  engine_test::TempDir dir;
  const Server server = make_server(dir);

  auto system_only = net::tls_settings({});
  ASSERT_TRUE(system_only) << tls::setup_error_text(system_only.error());
  EXPECT_FALSE(handshake(system_only->get(), server.ctx.get()).ok);

  // The server is the same as above, so only the extra root can explain the different result.
  auto with_root = net::tls_settings({server.cert_der});
  ASSERT_TRUE(with_root) << tls::setup_error_text(with_root.error());
  EXPECT_TRUE(handshake(with_root->get(), server.ctx.get()).ok);

  // A DER SEQUENCE with a single content byte, which can't hold a certificate.
  const auto unreadable = net::tls_settings({{0x30, 0x01, 0x00}});
  ASSERT_FALSE(unreadable.has_value());
  EXPECT_EQ(unreadable.error().kind, tls::SetupError::Kind::UnreadableRoot);
  EXPECT_FALSE(tls::setup_error_text(unreadable.error()).empty());
  EXPECT_EQ(tls::setup_error_text(tls::SetupError{tls::SetupError::Kind::UnusableRoot, ""}),
            "an extra root certificate can't be used");
}

TEST(Tls, NoRootsRefusesWithItsText) {
  engine_test::TempDir dir;
  const Server server = make_server(dir);
  auto ctx = tls::no_roots_config();
  ASSERT_TRUE(ctx) << tls::setup_error_text(ctx.error());
  const auto result = handshake(ctx->get(), server.ctx.get());
  EXPECT_FALSE(result.ok);
  // The text is filled only when the client's own step fails; a server that gave up first would
  // leave it empty.
  EXPECT_NE(result.client_error.find(tls::kNoCertificatesText), std::string::npos) << result.client_error;
}

}  // namespace
