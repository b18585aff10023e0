/*
 * Builds a wall clock whose distance from the system's time is read from a file while the program
 * runs.
 */
#include "app/scheduler/test_clock.h"

#include <charconv>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>

#include "core/ascii.h"
#include "process/process_values.h"

namespace app {
namespace {

// Shared by the copies of one clock function; the mutex guards read_at and offset, which a call
// may both read and change.
struct MovedClock {
  std::filesystem::path file;
  std::mutex mutex;
  std::chrono::steady_clock::time_point read_at{};
  std::chrono::seconds offset{0};
};

std::optional<std::chrono::seconds> offset_in(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::string text;
  if (!in || !std::getline(in, text)) return std::nullopt;
  const std::string_view number = ascii::trim(text);
  long long seconds = 0;
  const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), seconds);
  // The whole trimmed first line has to be a number: "-60" moves the clock back a minute, while
  // "60s" or an overflowing value gives none.
  if (number.empty() || error != std::errc{} || end != number.data() + number.size()) return std::nullopt;
  return std::chrono::seconds(seconds);
}

}  // namespace

WallClock moved_wall_clock(std::filesystem::path file) {
  auto clock = std::make_shared<MovedClock>();
  clock->file = std::move(file);
  return [clock] {
    const auto steady = std::chrono::steady_clock::now();
    std::chrono::seconds offset;
    {
      std::lock_guard lock(clock->mutex);
      if (steady - clock->read_at >= std::chrono::milliseconds(20)) {
        clock->read_at = steady;
        // A failed read keeps the last offset, so a file caught empty during a rewrite doesn't
        // make the clock jump.
        if (const auto read = offset_in(clock->file)) clock->offset = *read;
      }
      offset = clock->offset;
    }
    return std::chrono::system_clock::now() + offset;
  };
}

std::optional<WallClock> test_wall_clock() {
  const char* file = std::getenv("VORQ_TEST_CLOCK");
  if (!process::test_driver() || file == nullptr || *file == '\0') return std::nullopt;
  return moved_wall_clock(file);
}

}  // namespace app
