#pragma once
// The service's certificate files in its folder: key.der (PKCS #8, EC P-256, 0600), cert.der (a
// self-signed X.509 v3 certificate) and cert.json ({"until":day}). They are reused while more than
// 30 days are left and remade otherwise. Runs on the thread that starts the service.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace remote {

struct ServerTls;  // the TLS server configuration (remote/internal/server_tls.h)

struct Certificate {
  std::string fingerprint;  // SHA-256 of cert.der, 32 upper-case hex pairs joined by ":"
  std::shared_ptr<ServerTls> tls;
};

// The certificate and its TLS configuration, or an error text. A stored pair that the TLS library
// refuses is made anew once, with a warning, so a damaged file does not keep the service down.
[[nodiscard]] std::expected<Certificate, std::string> load_or_make_certificate(const std::filesystem::path& folder,
                                                                               const std::vector<std::string>& names);

// cert.json's day, or none when the text is no valid record.
[[nodiscard]] std::optional<std::int64_t> read_made_record(std::string_view text);
[[nodiscard]] std::string fingerprint_text(std::string_view der);

}  // namespace remote
