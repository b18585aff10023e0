#pragma once
// Time since the process started, for the start-up log lines. Any thread.
#include <cstdint>

namespace renderer {

[[nodiscard]] std::int64_t milliseconds_since_process_start();
[[nodiscard]] std::int64_t seconds_since_process_start();

}  // namespace renderer
