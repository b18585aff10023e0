#pragma once
// The torrent session's wanted configuration as the settings give it.

#include "settings/settings.h"
#include "torrent/torrent_session.h"

#include <filesystem>
#include <optional>
#include <string>

namespace torrents {

// "host:port" of the manual proxy when its address names socks5 or socks5h (any letter case);
// none for every other proxy choice. A port missing from both keys is SOCKS's 1080.
[[nodiscard]] std::optional<std::string> torrent_proxy_address(const settings::Settings& s);

// The configuration for a session in `folder`: none without a folder, and none when the torrent
// proxy is on but the proxy keys name no SOCKS5 proxy (the start then says so); the proxy's login
// when the proxy keys have a user. The adapter's
// address comes from `adapter_address` (none for no adapter, or one that is not connected).
[[nodiscard]] std::optional<torrent::SessionConfig> session_settings(const settings::Settings& s,
                                                                     const std::optional<std::filesystem::path>& folder,
                                                                     std::optional<std::string> adapter_address);

}  // namespace torrents
