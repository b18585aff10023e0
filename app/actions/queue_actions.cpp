#include "app/actions/queue_actions.h"

#include <algorithm>

#include "texts/ui_language.h"
#include "i18n/placeholders.h"

namespace app {
namespace {

bool holds(const store::Queue& queue, std::uint64_t id) {
  return std::find(queue.items.begin(), queue.items.end(), id) != queue.items.end();
}

}  // namespace

void add_to_queue(App& app, std::span<const std::uint64_t> ids, std::uint64_t position) {
  if (position >= app.queues.size()) return;
  for (const std::uint64_t id : ids) {
    const ListEntry* entry = find_entry(app, id);
    if (entry == nullptr) continue;
    if (entry->item.status == store::DownloadStatus::complete && !app.queues[position].sync) continue;
    for (std::size_t q = 0; q < app.queues.size(); ++q) {
      if (q != position) std::erase(app.queues[q].items, id);
    }
    if (!holds(app.queues[position], id)) app.queues[position].items.push_back(id);
  }
  app.dirty = true;
}

void remove_from_queues(App& app, std::span<const std::uint64_t> ids) {
  for (store::Queue& queue : app.queues) {
    std::erase_if(queue.items, [&](std::uint64_t id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); });
  }
  app.dirty = true;
}

void ask_delete_queue(App& app, std::uint64_t position) {
  if (position < 2 || position >= app.queues.size()) return;
  app.confirm = ConfirmRequest{
      .title = "Delete queue",
      .message = intl::fill_placeholders(i18n::tr("Delete the queue \"{queue}\"? Its downloads stay in the list."),
                                         {{"queue", app.queues[position].name}}),
      .step = ConfirmRequest::Step::delete_queue,
      .target = position,
  };
}

}  // namespace app
