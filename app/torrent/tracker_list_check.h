#pragma once
// The trackers typed into the add-trackers window, one address a line: each an http, https or udp
// address with a host that may be contacted (never this computer or the local network), repeats
// dropped; or the message of the first bad line. Translated; UI thread.
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace torrents {

[[nodiscard]] std::expected<std::vector<std::string>, std::string> check_tracker_list(std::string_view text);

}  // namespace torrents
