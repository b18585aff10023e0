#pragma once
// The wall clock a test moves. In test mode (VORQ_TEST_DRIVER=1) with VORQ_TEST_CLOCK naming a
// file, the App's wall clock is the system's time plus the whole seconds written in that file
// (missing or unreadable: the offset it last read, 0 at first), read again at most every 20 ms.
// A test rewrites the file to move the program to a scheduled time without waiting for it.

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>

namespace app {

using WallClock = std::function<std::chrono::system_clock::time_point()>;

// The moved clock the environment asks for, or none (no test mode, no variable).
[[nodiscard]] std::optional<WallClock> test_wall_clock();
// The clock moved by the seconds in `file`.
[[nodiscard]] WallClock moved_wall_clock(std::filesystem::path file);

}  // namespace app
