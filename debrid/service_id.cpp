/*
 * Lets an id through unchanged or refuses it whole; nothing is escaped or repaired.
 */
#include "debrid/service_id.h"

#include <algorithm>

namespace debrid {

std::expected<std::string, DebridErrorKind> check_service_id(std::string_view id) {
  // all_of is true for an empty range, so the empty id needs its own test.
  const bool usable = !id.empty() && std::ranges::all_of(id, [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
  });
  if (!usable) return std::unexpected(DebridErrorKind::other(std::string(kBadId)));
  return std::string(id);
}

}  // namespace debrid
