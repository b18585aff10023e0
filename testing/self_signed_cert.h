#pragma once
#include <filesystem>

namespace fixture {

struct CertFiles {
  std::filesystem::path cert, key;  // PEM; the cert doubles as the CA file a client trusts
};

// Writes a fresh self-signed certificate (EC P-256, SAN IP:127.0.0.1 and DNS:localhost, valid from
// an hour ago to a day ahead) and its key into `dir` as cert.pem / key.pem (key 0600).
// Throws std::runtime_error with OpenSSL's reason when a step fails. Any thread.
[[nodiscard]] CertFiles make_self_signed_cert(const std::filesystem::path& dir);

}  // namespace fixture
