#pragma once
// Checksum lists published beside a release: lines of a SHA-256 digest, white space, and a file
// name (optionally after '*'), CR LF or LF line ends.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace tools_update {

using Digest = std::array<std::uint8_t, 32>;

// The first line naming exactly `file_name` whose digest is 64 hexadecimal digits. Pure.
[[nodiscard]] std::optional<Digest> checksum_for(std::string_view list, std::string_view file_name);
// Hexadecimal text (either case) of exactly 32 bytes.
[[nodiscard]] std::optional<Digest> digest_from_hex(std::string_view hex);
[[nodiscard]] std::string hex_lower(const std::uint8_t* bytes, std::size_t count);

}  // namespace tools_update
