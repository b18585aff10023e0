#pragma once
// The share-ratio field of the torrent settings ("Stop sharing at a share ratio of") read into
// hundredths, as the setting torrent_stop_ratio keeps it (200 is a ratio of 2.00). Pure.
#include <cstdint>
#include <optional>
#include <string_view>

namespace torrents {

// 1 to 1,000,000; none for a text that is no positive finite number. A comma reads as a point.
[[nodiscard]] std::optional<std::uint32_t> parse_share_ratio(std::string_view text);

}  // namespace torrents
