#pragma once
// The converted block list ("vorq:<start>-<end>" lines) as the engine's address filter.

#include <libtorrent/ip_filter.hpp>

#include <string_view>

namespace torrent::internal {

// Lines that don't read are left out.
[[nodiscard]] lt::ip_filter ip_filter_of(std::string_view text);

}  // namespace torrent::internal
