/*
 * Makes a P-256 key and a certificate signed with that same key, and writes both as PEM files into
 * a given folder. The steps run in a fixed order: key, names and dates, extensions, signature,
 * files. Each OpenSSL result goes through check(), which throws with the library's own error text,
 * while the unique_ptr aliases free what was made so far.
 */
#include "testing/self_signed_cert.h"

#include <fcntl.h>
#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>

namespace fixture {
namespace {

template <auto Free>
struct Deleter {
  template <class T>
  void operator()(T* p) const { Free(p); }
};
using PKey = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY_free>>;
using Cert = std::unique_ptr<X509, Deleter<X509_free>>;
using Ext = std::unique_ptr<X509_EXTENSION, Deleter<X509_EXTENSION_free>>;
using Bn = std::unique_ptr<BIGNUM, Deleter<BN_free>>;
// The result of fclose is dropped, so writers flush and check the file before it closes.
struct FileClose {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileClose>;

// Reports the oldest error in OpenSSL's queue for this thread and clears the rest, so that a later
// failure does not show a stale one.
[[noreturn]] void fail(const std::string& step) {
  std::string text = "self-signed certificate: " + step;
  if (const unsigned long e = ERR_get_error(); e != 0) {
    char buf[256];
    ERR_error_string_n(e, buf, sizeof buf);
    text += ": ";
    text += buf;
  }
  ERR_clear_error();
  throw std::runtime_error(text);
}

void check(bool ok, const char* step) {
  if (!ok) fail(step);
}

void add_ext(X509* cert, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  // The certificate is passed as both issuer and subject, as it signs itself.
  X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
  Ext ext(X509V3_EXT_conf_nid(nullptr, &ctx, nid, value));
  check(ext != nullptr, value);
  // X509_add_ext stores a copy, so `ext` still frees its own object.
  check(X509_add_ext(cert, ext.get(), -1) == 1, "add extension");
}

// The mode counts only when the file is created, less the umask; an existing file is emptied and
// keeps its permissions.
File open_for_write(const std::filesystem::path& path, mode_t mode) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
  if (fd < 0) fail("cannot create " + path.string());
  File f(::fdopen(fd, "w"));
  // A failed fdopen leaves the descriptor open, so it is closed by hand.
  if (!f) {
    ::close(fd);
    fail("cannot open " + path.string());
  }
  return f;
}

}  // namespace

CertFiles make_self_signed_cert(const std::filesystem::path& dir) {
  PKey key(EVP_EC_gen("P-256"));
  check(key != nullptr, "EC key generation");

  Cert cert(X509_new());
  check(cert != nullptr, "X509_new");
  check(X509_set_version(cert.get(), X509_VERSION_3) == 1, "version");

  // A random serial tells apart certificates that share the same issuer name.
  Bn serial(BN_new());
  check(serial && BN_rand(serial.get(), 64, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY) == 1, "serial");
  check(BN_to_ASN1_INTEGER(serial.get(), X509_get_serialNumber(cert.get())) != nullptr, "serial");

  // Starting an hour in the past tolerates clocks that differ a little; with the end 24 hours
  // ahead, the whole span is 25 hours.
  check(X509_gmtime_adj(X509_getm_notBefore(cert.get()), -60 * 60) != nullptr, "notBefore");
  check(X509_gmtime_adj(X509_getm_notAfter(cert.get()), 24 * 60 * 60) != nullptr, "notAfter");

  // This pointer belongs to the certificate and must not be freed.
  X509_NAME* name = X509_get_subject_name(cert.get());
  check(X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC,
                                   reinterpret_cast<const unsigned char*>("zarodownload tests"), -1, -1, 0) == 1,
        "subject");
  check(X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                   reinterpret_cast<const unsigned char*>("localhost"), -1, -1, 0) == 1,
        "subject");
  check(X509_set_issuer_name(cert.get(), name) == 1, "issuer");
  check(X509_set_pubkey(cert.get(), key.get()) == 1, "public key");

  // CA:TRUE so the same file is a valid trust anchor for the client.
  add_ext(cert.get(), NID_basic_constraints, "critical,CA:TRUE");
  add_ext(cert.get(), NID_key_usage, "critical,digitalSignature,keyCertSign");
  add_ext(cert.get(), NID_ext_key_usage, "serverAuth");
  // "hash" is computed from the public key, so the key must be set before this line.
  add_ext(cert.get(), NID_subject_key_identifier, "hash");
  add_ext(cert.get(), NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");

  // The signature covers all fields above, so a change after it would make it invalid. X509_sign
  // returns the signature's size, hence the test for more than 0.
  check(X509_sign(cert.get(), key.get(), EVP_sha256()) > 0, "sign");

  CertFiles files{dir / "cert.pem", dir / "key.pem"};
  {
    File f = open_for_write(files.key, 0600);
    // No cipher is given, so the key is stored unencrypted and a server can load it without a
    // passphrase; hence the owner-only mode.
    check(PEM_write_PrivateKey(f.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) == 1,
          "write key");
    check(std::fflush(f.get()) == 0, "write key");
  }
  {
    File f = open_for_write(files.cert, 0644);
    check(PEM_write_X509(f.get(), cert.get()) == 1, "write certificate");
    check(std::fflush(f.get()) == 0, "write certificate");
  }
  return files;
}

}  // namespace fixture
