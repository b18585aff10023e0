/*
 * Splits a comma-separated text into cleaned names, keeping their order and duplicates.
 */
#include "platform/remote_hosts.h"

#include "core/ascii.h"

namespace platform {

std::vector<std::string> remote_host_names(std::string_view value) {
  std::vector<std::string> names;
  std::size_t start = 0;
  while (start <= value.size()) {
    // Without a further comma the piece runs to the end, and `start` then passes the size.
    const std::size_t end = std::min(value.find(',', start), value.size());
    const std::string_view piece = ascii::trim(value.substr(start, end - start));
    if (!piece.empty()) names.push_back(ascii::lower(piece));
    start = end + 1;
  }
  return names;
}

}  // namespace platform
