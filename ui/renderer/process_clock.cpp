#include "ui/renderer/process_clock.h"

#include <time.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>

namespace renderer {
namespace {

// The process's start on the boot clock, from /proc/self/stat (field 22, in clock ticks).
std::int64_t start_ms_since_boot() {
  static const std::int64_t start = [] {
    std::ifstream in("/proc/self/stat");
    std::string line;
    std::getline(in, line);
    const auto close = line.rfind(')');
    if (close == std::string::npos) return std::int64_t{0};
    std::istringstream fields(line.substr(close + 2));
    std::string field;
    // Fields after the name start at 3 (state); the start time is field 22.
    for (int i = 3; i < 22 && fields >> field;) ++i;
    unsigned long long ticks = 0;
    fields >> ticks;
    const long hz = sysconf(_SC_CLK_TCK);
    return static_cast<std::int64_t>(ticks * 1000 / static_cast<unsigned long long>(hz > 0 ? hz : 100));
  }();
  return start;
}

std::int64_t now_ms_since_boot() {
  timespec ts{};
  clock_gettime(CLOCK_BOOTTIME, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1'000'000;
}

}  // namespace

std::int64_t milliseconds_since_process_start() {
  const std::int64_t d = now_ms_since_boot() - start_ms_since_boot();
  return d > 0 ? d : 0;
}

std::int64_t seconds_since_process_start() { return milliseconds_since_process_start() / 1000; }

}  // namespace renderer
