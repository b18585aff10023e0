/*
 * Sorts connection rows in place by ascending number; equal numbers keep their order.
 */
#include "engine/connection_order.h"

#include <algorithm>
#include <functional>

namespace download {

void sort_connections(std::vector<ConnectionInfo>& rows) {
  std::ranges::stable_sort(rows, std::less<>{}, &ConnectionInfo::number);
}

}  // namespace download
