#pragma once
// A checksum: its algorithm and digest bytes. Used by state files, list items and verification.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace verify {

// Ordered from weakest to strongest; the numbers are stable.
enum class HashAlgo : std::uint8_t { Crc32 = 0, Md5 = 1, Sha1 = 2, Sha256 = 3, Sha512 = 4 };

inline constexpr std::array<HashAlgo, 5> kHashAlgos = {HashAlgo::Crc32, HashAlgo::Md5, HashAlgo::Sha1,
                                                       HashAlgo::Sha256, HashAlgo::Sha512};

struct Hash {
  HashAlgo algo = HashAlgo::Sha256;
  std::vector<std::uint8_t> value;  // standard output order; a CRC-32 most significant byte first
  bool operator==(const Hash&) const = default;
};

// "CRC32", "MD5", "SHA-1", "SHA-256", "SHA-512": the name in every user text.
[[nodiscard]] constexpr std::string_view display_name(HashAlgo a) {
  constexpr std::array<std::string_view, 5> kNames = {"CRC32", "MD5", "SHA-1", "SHA-256", "SHA-512"};
  return kNames[static_cast<std::size_t>(a)];
}

// "crc32", "md5", "sha1", "sha256", "sha512": the prefix of a checksum text.
[[nodiscard]] constexpr std::string_view short_name(HashAlgo a) {
  constexpr std::array<std::string_view, 5> kNames = {"crc32", "md5", "sha1", "sha256", "sha512"};
  return kNames[static_cast<std::size_t>(a)];
}

// "Crc32", "Md5", "Sha1", "Sha256", "Sha512": the `algo` value in state files and list items.
[[nodiscard]] constexpr std::string_view record_name(HashAlgo a) {
  constexpr std::array<std::string_view, 5> kNames = {"Crc32", "Md5", "Sha1", "Sha256", "Sha512"};
  return kNames[static_cast<std::size_t>(a)];
}

[[nodiscard]] constexpr std::size_t digest_length(HashAlgo a) {
  constexpr std::array<std::size_t, 5> kLengths = {4, 16, 20, 32, 64};
  return kLengths[static_cast<std::size_t>(a)];
}

}  // namespace verify
