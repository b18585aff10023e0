#pragma once
// Which downloads a view of the list selects, and how a remembered view is restored at start.

#include <optional>
#include <vector>

#include "settings/settings.h"
#include "store/list_records.h"

namespace store {

[[nodiscard]] bool view_selects(const settings::View& view, const Item& item, const std::vector<Queue>& queues);

// The stored view when it still makes sense (its category exists and is not deleted, its queue
// position is inside the list), else All. Reads the process-wide category lists (category_model.h).
[[nodiscard]] settings::View restored_view(const std::optional<settings::View>& stored, std::size_t queue_count);

}  // namespace store
