/*
 * Keeps the adapter list in a function-local static and reads it again once two seconds have
 * passed, so callers can ask on every frame.
 */
#include "windows/optparts/adapter_list.h"

#include <chrono>
#include <optional>

namespace options {

const std::vector<net::AdapterInfo>& listed_adapters() {
  static std::vector<net::AdapterInfo> listed;
  static std::optional<std::chrono::steady_clock::time_point> read_at;
  const auto now = std::chrono::steady_clock::now();
  if (!read_at || now - *read_at >= std::chrono::seconds(2)) {
    listed = net::list_adapters();
    read_at = now;
  }
  // The next reading replaces the elements, so hold no pointer into the list across calls.
  return listed;
}

}  // namespace options
