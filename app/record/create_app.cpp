#include "app/app.h"

#include "store/saver.h"

namespace app {

App::App() = default;
App::~App() = default;

std::unique_ptr<App> create_app(AppStart start) {
  auto app = std::make_unique<App>();
  app->runtime = start.runtime;
  app->requests = std::move(start.requests);
  app->wake = std::move(start.wake);
  app->clocks = std::move(start.clocks);
  app->settings = std::move(start.settings);
  app->queues = std::move(start.queues);
  app->columns = std::move(start.columns);
  app->next_id = start.next_id;
  app->items.reserve(start.items.size());
  for (auto& item : start.items) app->items.push_back(ListEntry{.item = std::move(item)});
  app->queue_running.assign(app->queues.size(), false);
  app->saver = store::start_saver();
  return app;
}

ListEntry* find_entry(App& app, std::uint64_t id) {
  for (auto& entry : app.items)
    if (entry.item.id == id) return &entry;
  return nullptr;
}

const ListEntry* find_entry(const App& app, std::uint64_t id) {
  for (const auto& entry : app.items)
    if (entry.item.id == id) return &entry;
  return nullptr;
}

}  // namespace app
