#pragma once
// The extra host names of the remote-control service, from VORQ_REMOTE_HOSTS. Pure.

#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Cut at ","; each piece trimmed; empty pieces dropped; ASCII letters lowered.
[[nodiscard]] std::vector<std::string> remote_host_names(std::string_view value);

}  // namespace platform
