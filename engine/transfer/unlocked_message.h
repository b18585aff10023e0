#pragma once
// The download log's line for a link that a debrid service unlocked.

#include "engine/download.h"

#include <string>
#include <string_view>

namespace download {

// "Unlocked through {service}: {file} ({size}), from {host}", with "?" for a missing file name or
// host and "size unknown" for a missing size. Pure.
[[nodiscard]] std::string unlocked_message(std::string_view service, const UnlockInfo& info);

}  // namespace download
