#pragma once
// A new download's starting record, and whether the state file beside a download belongs to it.

#include <chrono>
#include <filesystem>
#include <string>

#include "store/list_records.h"

namespace model {

// Queued, nothing downloaded, added now; the file name is the target's last component (bad bytes
// replaced), empty when the path ends in a separator.
[[nodiscard]] store::Item new_item(std::uint64_t id, url::Url address, std::filesystem::path target,
                                   settings::Category category);
// The file name a target gives a download: its last component, bad bytes replaced; empty when the
// path ends in a separator.
[[nodiscard]] std::string file_name_of(const std::filesystem::path& target);
// "%b %d %H:%M:%S %Y" in local time with English month names, whatever the UI language.
[[nodiscard]] std::string format_timestamp(std::chrono::system_clock::time_point when);
// True when `<dest>.vorq.json` reads and names the item's address byte for byte. Blocking.
[[nodiscard]] bool state_file_matches(const store::Item& item);

}  // namespace model
