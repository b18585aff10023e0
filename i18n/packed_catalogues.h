#pragma once
// The translation catalogues built into the program: the `app` texts of every shipped language
// concatenated and Brotli-compressed as one stream, with an index of byte ranges into the
// unpacked text. The build packs i18n/catalogues/<tag>.tsv (tools/pack_catalogues.cpp).

#include <cstdint>
#include <span>
#include <string_view>

namespace intl {

struct PackedEntry {
  std::string_view tag;
  std::uint64_t start = 0;  // byte offsets into the unpacked text, end exclusive
  std::uint64_t end = 0;
};

struct PackedCatalogues {
  std::span<const std::uint8_t> stream;
  std::span<const PackedEntry> entries;  // in byte order of the tag followed by "."
};

// Empty when the build found no catalogue in i18n/catalogues.
[[nodiscard]] PackedCatalogues shipped_catalogues();

}  // namespace intl
