#include "app/categories/category_moves.h"

#include <algorithm>

#include "store/category_model.h"

namespace app {

void move_to_category(App& app, std::span<const std::uint64_t> ids, const settings::Category& category) {
  // A category deleted since the menu was built (or never made) takes no downloads.
  const std::vector<settings::Category> listed = model::category_list();
  if (category != settings::Category(settings::BuiltinCategory::general) && std::ranges::find(listed, category) == listed.end())
    return;
  for (const std::uint64_t id : ids) {
    ListEntry* entry = find_entry(app, id);
    if (entry == nullptr || entry->item.category == category) continue;
    entry->item.category = category;
    app.dirty = true;
  }
}

}  // namespace app
