#pragma once
// Values many engine tests build: addresses that must parse, IP endpoints, sizes, repeated text.

#include "core/url.h"

#include <asio/ip/address.hpp>
#include <asio/ip/tcp.hpp>
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

namespace engine_test {

inline constexpr std::uint64_t kMiB = 1'048'576;
inline constexpr std::uint64_t kGiB4 = 4'294'967'296;
inline constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
// A Drive file id of the usual 30 characters.
inline constexpr const char* kDriveId = "1AbCdEfGhIjKlMnOpQrStUvWxYz_-0";

// An address the test knows to be valid (throws when it is not).
inline url::Url u(std::string_view text) { return url::Url::parse(text).value(); }

// An address that should parse; a failure is reported and an empty address given.
inline url::Url address(std::string_view text) {
  auto parsed = url::Url::parse(text);
  EXPECT_TRUE(parsed.has_value()) << text;
  return parsed.value_or(url::Url{});
}

inline asio::ip::address ip(const char* text) { return asio::ip::make_address(text); }
inline asio::ip::tcp::endpoint ep(const char* text, std::uint16_t port) { return {ip(text), port}; }

inline std::string repeat(std::string_view s, std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += s;
  return out;
}

}  // namespace engine_test
