#pragma once
// The order browser lists are shown in: the place of the browser's display name in the browser
// table (browser_table.h), browsers the table does not know after all it knows, each group in the
// order it was found. Pure.

#include <algorithm>
#include <cstddef>
#include <functional>
#include <string_view>
#include <vector>

namespace browsers {

// The exact display name's place in BROWSERS (0 to 13); the largest rank for a name not in it.
[[nodiscard]] std::size_t order_rank(std::string_view display_name);

// Stable sort by order_rank of each entry's display name, read through `name`.
template <class T, class Name>
void sort_by_rank(std::vector<T>& found, Name name) {
  std::ranges::stable_sort(found, std::less<>{}, [&](const T& entry) { return order_rank(std::invoke(name, entry)); });
}

}  // namespace browsers
