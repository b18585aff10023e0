#pragma once
// IP block lists as published (plain or gzip, in the "start - end , level , description" and
// "description:start-end" line forms) converted into the one form the session loads: a line
// "vorq:<start>-<end>" per range. Works only on its arguments; any thread may call.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace torrent {

struct BlockList {
  std::string text{};
  std::uint64_t ranges = 0;
  std::uint64_t skipped = 0;  // lines that could not be read (blank and comment lines not counted)
};

struct BlockAddress {
  bool v6 = false;
  std::array<std::uint8_t, 16> bytes{};  // IPv4 in the first four
  auto operator<=>(const BlockAddress&) const = default;
};

// Gzip output beyond this is ignored.
inline constexpr std::size_t kMaxBlockListBytes = 256u * 1024 * 1024;

// None when gzip data is corrupt or no line gives a range.
[[nodiscard]] std::optional<BlockList> read_block_list(std::string_view bytes);

// An IPv6 address in standard text form, or four dot-separated decimal parts of 0-255 (leading
// zeros read as decimal); white space around is ignored.
[[nodiscard]] std::optional<BlockAddress> parse_block_address(std::string_view text);

[[nodiscard]] std::string block_address_text(const BlockAddress& address);

}  // namespace torrent
