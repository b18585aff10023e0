#pragma once
// The address schemes a download takes, and the transfer each one runs through.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace download {

enum class TransferKind : std::uint8_t { Http, Ftp };

struct SchemeRow {
  std::string_view scheme;  // lower case, as url::Url keeps it
  TransferKind transfer;
};

// http, https, ftp, ftps (implicit TLS) and ftpes (explicit TLS).
[[nodiscard]] std::span<const SchemeRow> download_schemes();

// The transfer for a scheme; none for a scheme no download takes.
[[nodiscard]] std::optional<TransferKind> transfer_for(std::string_view scheme);

}  // namespace download
