/*
 * Supplies the service's self-signed certificate and the TLS configuration built from it.
 * load_or_make_certificate reuses the pair in the folder while its record leaves enough days, and
 * otherwise has make_and_store generate and save a new one. Either way the same DER bytes go
 * through make_server_tls and into the fingerprint. Dates are whole day numbers, multiplied by
 * 86400 for Unix time. Failures come back as text, with OpenSSL's own reason added where its calls
 * fail.
 */
#include "remote/certs.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <sys/stat.h>

#include <asio/ip/address.hpp>

#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>

#include "core/json_read.h"
#include "core/json_value.h"
#include "core/log.h"
#include "ipc/safe_save.h"
#include "remote/host_rules.h"
#include "remote/internal/server_tls.h"

namespace remote {

namespace {

const logging::Logger& certs_log() {
  static const auto logger = logging::get("vorq_remote");
  return logger;
}

// Takes the oldest queued error, which is usually the cause, then empties the queue so that a
// later failure does not report a leftover from this one.
std::string openssl_error(std::string_view what) {
  std::string text(what);
  if (const auto code = ERR_get_error()) {
    char buf[256];
    ERR_error_string_n(code, buf, sizeof buf);
    text += ": ";
    text += buf;
  }
  ERR_clear_error();
  return text;
}

std::optional<std::string> read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream out;
  // Inserting an empty buffer sets the stream's fail bit, so an empty file ends up here and
  // returns as empty text, not as missing. An empty cert.der is thus loaded, refused by
  // make_server_tls and replaced.
  if (!(out << in.rdbuf())) return std::string();
  return out.str();
}

struct Made {
  std::string cert_der, key_der;
};

// Frees an OpenSSL object on every way out, early error returns included. Don't copy one: both
// copies would free the same pointer.
template <class T, void (*Free)(T*)>
struct Owned {
  T* p = nullptr;
  ~Owned() {
    if (p) Free(p);
  }
};

std::expected<Made, std::string> make_certificate(const std::vector<std::string>& names, std::int64_t today) {
  Owned<EVP_PKEY, EVP_PKEY_free> key{EVP_EC_gen("P-256")};
  if (!key.p) return std::unexpected(openssl_error("the key could not be made"));
  Owned<X509, X509_free> cert{X509_new()};
  if (!cert.p) return std::unexpected(openssl_error("the certificate could not be made"));
  X509_set_version(cert.p, X509_VERSION_3);

  // A positive 20-byte serial from the public key, as certificate generators commonly derive it.
  unsigned char* pub = nullptr;
  // With `pub` null, i2d_PUBKEY allocates the buffer itself, which is why OPENSSL_free has to
  // follow.
  const int pub_len = i2d_PUBKEY(key.p, &pub);
  unsigned char digest[32];
  unsigned int digest_len = 0;
  EVP_Digest(pub, static_cast<std::size_t>(pub_len), digest, &digest_len, EVP_sha256(), nullptr);
  OPENSSL_free(pub);
  // A clear top bit keeps the DER integer from needing a leading zero byte, which would make it 21
  // bytes long; a non-zero first byte keeps it from being shorter than 20. So 0x9C becomes 0x1C,
  // and 0x80 becomes 0 and then 1.
  digest[0] &= 0x7F;
  if (digest[0] == 0) digest[0] = 1;
  Owned<BIGNUM, BN_free> serial{BN_bin2bn(digest, 20, nullptr)};
  BN_to_ASN1_INTEGER(serial.p, X509_get_serialNumber(cert.p));

  Owned<X509_NAME, X509_NAME_free> subject{X509_NAME_new()};
  X509_NAME_add_entry_by_NID(subject.p, NID_commonName, MBSTRING_UTF8,
                             reinterpret_cast<const unsigned char*>("Zaro Download"), -1, -1, 0);
  X509_set_subject_name(cert.p, subject.p);
  // Issuer and subject are the same name, as a self-signed certificate needs. Both setters copy
  // it, so `subject` is still freed here.
  X509_set_issuer_name(cert.p, subject.p);
  // Validity starts a day early, so a client whose clock is somewhat behind still accepts the
  // certificate. The 800 days must agree with the `until` that make_and_store writes.
  ASN1_TIME_set(X509_getm_notBefore(cert.p), static_cast<time_t>((today - 1) * 86400));
  ASN1_TIME_set(X509_getm_notAfter(cert.p), static_cast<time_t>((today + 800) * 86400));
  X509_set_pubkey(cert.p, key.p);

  Owned<GENERAL_NAMES, GENERAL_NAMES_free> alt{sk_GENERAL_NAME_new_null()};
  for (const auto& name : names) {
    GENERAL_NAME* entry = nullptr;
    asio::error_code ec;
    const auto ip = asio::ip::make_address(name, ec);
    if (!ec) {
      entry = GENERAL_NAME_new();
      ASN1_OCTET_STRING* octets = ASN1_OCTET_STRING_new();
      if (ip.is_v4()) {
        const auto b = ip.to_v4().to_bytes();
        ASN1_OCTET_STRING_set(octets, b.data(), static_cast<int>(b.size()));
      } else {
        const auto b = ip.to_v6().to_bytes();
        ASN1_OCTET_STRING_set(octets, b.data(), static_cast<int>(b.size()));
      }
      // The set0 call hands `octets` to the entry, and the push below hands the entry to `alt`, so
      // neither is freed separately.
      GENERAL_NAME_set0_value(entry, GEN_IPADD, octets);
    } else {
      // One name outside ASCII, or with a control character, fails the whole certificate. The test
      // comes before the entry is allocated, so returning here leaks nothing.
      for (const unsigned char c : name)
        if (c >= 0x80 || c < 0x20)
          return std::unexpected("the name \"" + name + "\" cannot be written in a certificate (DNS names are ASCII)");
      entry = GENERAL_NAME_new();
      ASN1_IA5STRING* dns = ASN1_IA5STRING_new();
      ASN1_STRING_set(dns, name.data(), static_cast<int>(name.size()));
      GENERAL_NAME_set0_value(entry, GEN_DNS, dns);
    }
    sk_GENERAL_NAME_push(alt.p, entry);
  }
  // With no names the extension is left out rather than written empty.
  if (!names.empty() && X509_add1_ext_i2d(cert.p, NID_subject_alt_name, alt.p, 0, X509V3_ADD_DEFAULT) != 1)
    return std::unexpected(openssl_error("the certificate's names could not be set"));
  Owned<EXTENDED_KEY_USAGE, EXTENDED_KEY_USAGE_free> usage{sk_ASN1_OBJECT_new_null()};
  // OBJ_nid2obj returns a built-in object, on which the free done by `usage` has no effect.
  sk_ASN1_OBJECT_push(usage.p, OBJ_nid2obj(NID_server_auth));
  if (X509_add1_ext_i2d(cert.p, NID_ext_key_usage, usage.p, 0, X509V3_ADD_DEFAULT) != 1)
    return std::unexpected(openssl_error("the certificate's key usage could not be set"));
  // The signature covers everything set above, so any further field or extension has to be added
  // before this line.
  if (X509_sign(cert.p, key.p, EVP_sha256()) <= 0) return std::unexpected(openssl_error("the certificate could not be signed"));

  Made made;
  unsigned char* der = nullptr;
  int len = i2d_X509(cert.p, &der);
  if (len <= 0) return std::unexpected(openssl_error("the certificate could not be written"));
  made.cert_der.assign(reinterpret_cast<char*>(der), static_cast<std::size_t>(len));
  OPENSSL_free(der);
  // Must be null again: given a non-null pointer, the next i2d call would write into the buffer
  // just freed.
  der = nullptr;
  Owned<PKCS8_PRIV_KEY_INFO, PKCS8_PRIV_KEY_INFO_free> p8{EVP_PKEY2PKCS8(key.p)};
  len = p8.p ? i2d_PKCS8_PRIV_KEY_INFO(p8.p, &der) : 0;
  if (len <= 0) return std::unexpected(openssl_error("the key could not be written"));
  made.key_der.assign(reinterpret_cast<char*>(der), static_cast<std::size_t>(len));
  // Wipes the encoder's copy of the private key before releasing it.
  OPENSSL_clear_free(der, static_cast<std::size_t>(len));
  return made;
}

std::expected<Made, std::string> make_and_store(const std::filesystem::path& folder, const std::vector<std::string>& names) {
  const auto today = day_number();
  auto made = make_certificate(names, today);
  if (!made) return made;
  // cert.json goes last because it is what makes a later start look at the pair at all. If saving
  // stops earlier on a first run, there is no record and the next start makes a new pair; if an
  // older record still counts, a key and certificate that don't match are refused by
  // make_server_tls and replaced.
  if (auto r = ipc::save_file(folder / "key.der", made->key_der); !r) return std::unexpected(r.error().message);
  if (auto r = ipc::save_file(folder / "cert.der", made->cert_der); !r) return std::unexpected(r.error().message);
  if (auto r = ipc::save_file(folder / "cert.json", "{\"until\":" + std::to_string(today + 800) + "}"); !r)
    return std::unexpected(r.error().message);
  return made;
}

}  // namespace

// Text that is no JSON object, or has no integer `until`, gives none, which the loader treats like
// an expired record.
std::optional<std::int64_t> read_made_record(std::string_view text) {
  auto value = json::parse(text);
  if (!value || value->kind() != json::Value::Kind::Object) return std::nullopt;
  const auto* until = value->find("until");
  if (until == nullptr) return std::nullopt;
  auto day = json::read::integer<std::int64_t>(*until);
  if (!day) return std::nullopt;
  return *day;
}

std::string fingerprint_text(std::string_view der) {
  unsigned char digest[32];
  unsigned int len = 0;
  EVP_Digest(der.data(), der.size(), digest, &len, EVP_sha256(), nullptr);
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  // Two digits per byte, high half first, with a colon before all but the first: 0x0F gives "0F",
  // and 32 bytes give 95 characters.
  for (unsigned int i = 0; i < len; ++i) {
    if (i > 0) out += ':';
    out += kDigits[digest[i] >> 4];
    out += kDigits[digest[i] & 0xF];
  }
  return out;
}

std::expected<std::shared_ptr<ServerTls>, std::string> make_server_tls(std::string_view cert_der, std::string_view key_der) {
  SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
  if (ctx == nullptr) return std::unexpected(openssl_error("the TLS configuration could not be made"));
  asio::ssl::context context(ctx);  // owns ctx from here
  SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
  SSL_CTX_set_max_proto_version(ctx, TLS1_3_VERSION);
  SSL_CTX_set_options(ctx, SSL_OP_NO_COMPRESSION | SSL_OP_NO_RENEGOTIATION | SSL_OP_CIPHER_SERVER_PREFERENCE);
  // The first list governs TLS 1.2 and the second TLS 1.3, so a change of policy usually touches
  // both. With the P-256 key made here a TLS 1.2 handshake can use just the ECDSA entries; the RSA
  // ones need an RSA pair in the folder.
  if (SSL_CTX_set_cipher_list(ctx, "ECDHE-ECDSA-AES256-GCM-SHA384:ECDHE-ECDSA-AES128-GCM-SHA256:"
                                   "ECDHE-ECDSA-CHACHA20-POLY1305:ECDHE-RSA-AES256-GCM-SHA384:"
                                   "ECDHE-RSA-AES128-GCM-SHA256:ECDHE-RSA-CHACHA20-POLY1305") != 1 ||
      SSL_CTX_set_ciphersuites(ctx, "TLS_AES_256_GCM_SHA384:TLS_AES_128_GCM_SHA256:TLS_CHACHA20_POLY1305_SHA256") != 1 ||
      SSL_CTX_set1_groups_list(ctx, "X25519:P-256:P-384") != 1)
    return std::unexpected(openssl_error("the TLS settings were refused"));
  // Clients are not asked for a certificate.
  SSL_CTX_set_verify(ctx, SSL_VERIFY_NONE, nullptr);
  const auto* c = reinterpret_cast<const unsigned char*>(cert_der.data());
  if (SSL_CTX_use_certificate_ASN1(ctx, static_cast<int>(cert_der.size()), c) != 1)
    return std::unexpected(openssl_error("the certificate was refused"));
  const auto* k = reinterpret_cast<const unsigned char*>(key_der.data());
  EVP_PKEY* key = d2i_AutoPrivateKey(nullptr, &k, static_cast<long>(key_der.size()));
  if (key == nullptr) return std::unexpected(openssl_error("the private key was refused"));
  // The context takes its own reference to the key, so ours is released whatever the result,
  // before the result is tested.
  const int used = SSL_CTX_use_PrivateKey(ctx, key);
  EVP_PKEY_free(key);
  if (used != 1 || SSL_CTX_check_private_key(ctx) != 1)
    return std::unexpected(openssl_error("the private key does not fit the certificate"));
  return std::make_shared<ServerTls>(std::move(context));
}

// `names` matter only when a certificate is made; a stored one is reused without being compared
// with them.
std::expected<Certificate, std::string> load_or_make_certificate(const std::filesystem::path& folder,
                                                                 const std::vector<std::string>& names) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) return std::unexpected(ec.message() + " (os error " + std::to_string(ec.value()) + ")");
  ::chmod(folder.c_str(), 0700);

  std::optional<Made> stored;
  if (const auto record = read_file(folder / "cert.json")) {
    // Made on day 20000, the record says 20800: on day 20769 there are 31 days left and the pair
    // is reused, on day 20770 there are 30 and it is remade.
    if (const auto until = read_made_record(*record); until && *until - day_number() > 30) {
      auto cert = read_file(folder / "cert.der");
      // Either file missing leaves `stored` empty, so a half pair is never used.
      auto key = cert ? read_file(folder / "key.der") : std::nullopt;
      if (cert && key) stored = Made{std::move(*cert), std::move(*key)};
    }
  }
  bool fresh = false;
  if (!stored) {
    auto made = make_and_store(folder, names);
    if (!made) return std::unexpected(made.error());
    stored = std::move(*made);
    fresh = true;
  }
  auto tls = make_server_tls(stored->cert_der, stored->key_der);
  // `fresh` limits this to one retry: a pair made a moment ago that is still refused is returned
  // as an error, not made again.
  if (!tls && !fresh) {
    certs_log().warn("remote control: the stored certificate was refused ({}); a new one is made", tls.error());
    auto made = make_and_store(folder, names);
    if (!made) return std::unexpected(made.error());
    stored = std::move(*made);
    tls = make_server_tls(stored->cert_der, stored->key_der);
  }
  if (!tls) return std::unexpected(tls.error());
  return Certificate{.fingerprint = fingerprint_text(stored->cert_der), .tls = std::move(*tls)};
}

}  // namespace remote
