#pragma once
// Which downloads of a list are selected, for the main window's chrome. Pure; any thread.
#include <cstdint>
#include <span>
#include <vector>

#include "app/list/selection.h"

namespace chrome {

// For each id, whether the selection holds it.
[[nodiscard]] std::vector<bool> selected_flags(std::span<const std::uint64_t> ids,
                                               const app::Selection& selection);

}  // namespace chrome
