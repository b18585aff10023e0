/*
 * Finds a name's rank by a linear, case-sensitive scan of BROWSERS, so moving rows there reorders
 * browser lists.
 */
#include "ipc/browser_order.h"

#include <limits>

#include "ipc/browser_table.h"

namespace browsers {

std::size_t order_rank(std::string_view display_name) {
  for (std::size_t rank = 0; rank < BROWSERS.size(); ++rank) {
    if (BROWSERS[rank].name == display_name) return rank;
  }
  return std::numeric_limits<std::size_t>::max();
}

}  // namespace browsers
