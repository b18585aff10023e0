#pragma once
// Real-Debrid's failures: an answer outside 200..299 is judged by its `error_code`, else by its
// HTTP status.

#include <chrono>
#include <optional>
#include <string_view>

#include "debrid/debrid_error.h"

namespace realdebrid {

[[nodiscard]] debrid::DebridError map_error(int status, std::string_view body,
                                            std::optional<std::chrono::seconds> retry_after);

}  // namespace realdebrid
