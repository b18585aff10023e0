/*
 * Hands each finished download that wants extraction to the extraction queue, together with a copy
 * of all the list's items.
 */
#include "app/extract/extract_finished.h"

#include <vector>

#include "app/app.h"
#include "extractq/extract_queue.h"

namespace app {

void extract_finished(App& app, std::span<const std::uint64_t> ids, bool asked) {
  if (!app.extract_queue) return;
  std::vector<store::Item> list;
  for (const std::uint64_t id : ids) {
    const ListEntry* entry = find_entry(app, id);
    if (entry == nullptr || entry->transient) continue;
    // A package's own choice wins over the setting, even when that choice is off.
    if (!(entry->item.package ? entry->item.package->extract : app.settings.extract_auto)) continue;
    if (list.empty()) {
      list.reserve(app.items.size());
      for (const ListEntry& e : app.items) list.push_back(e.item);
    }
    app.extract_queue->queue_archive(entry->item, list, app.settings, asked);
  }
}

}  // namespace app
