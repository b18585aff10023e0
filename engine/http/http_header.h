#pragma once
// One HTTP header as sent or received, and lookups by name. Names compare without regard to ASCII
// case; values are raw bytes, read as text only by the callers that need text.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace http {

struct Header {
  std::string name;
  std::string value;
  bool operator==(const Header&) const = default;
};

using HeaderList = std::vector<Header>;

// The first header of that name.
[[nodiscard]] const Header* find_header(std::span<const Header> headers, std::string_view name);
[[nodiscard]] std::optional<std::string_view> header_value(std::span<const Header> headers, std::string_view name);
// Content-Length as a whole decimal number, spaces and tabs around it allowed; nothing when the
// header is missing, holds any other byte (a sign, a control character) or overflows.
[[nodiscard]] std::optional<std::uint64_t> content_length(std::span<const Header> headers);
// Whether a value may be sent: no byte below 32 (TAB aside) and none is 127.
[[nodiscard]] bool valid_header_value(std::string_view value);
// User and password from an "Authorization: Basic ..." header ("Basic " or "basic " only, the
// pair valid UTF-8); nothing when absent or unreadable.
[[nodiscard]] std::optional<std::pair<std::string, std::string>> basic_credentials(std::span<const Header> headers);

}  // namespace http
