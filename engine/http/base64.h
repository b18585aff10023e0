#pragma once
// Standard Base64 (RFC 4648: '+' and '/', '=' padding). Decoding is strict: padding is required,
// no white space or other characters, and the unused bits of the last group must be zero, so every
// byte string has exactly one accepted text.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace base64 {

[[nodiscard]] std::string encode(std::span<const std::uint8_t> bytes);
// Nothing when the text is not canonical Base64.
[[nodiscard]] std::optional<std::vector<std::uint8_t>> decode(std::string_view text);

}  // namespace base64
