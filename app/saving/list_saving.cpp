#include "app/saving/list_saving.h"

#include <vector>

#include "app/texts/ui_language.h"
#include "store/saver.h"
#include "store/store_file.h"

namespace app {

namespace {

std::vector<store::RowRef> rows_of(const App& app) {
  std::vector<store::RowRef> rows;
  rows.reserve(app.items.size());
  for (const auto& entry : app.items) rows.push_back(store::RowRef{.item = &entry.item, .transient = entry.transient});
  return rows;
}

void show(App& app, const store::SaveResult& result) {
  if (auto message = app.save_notices.message_for(result))
    app.notice = Notice{.title = std::string(i18n::tr(store::kSaveFailedTitle)), .text = std::move(*message)};
}

}  // namespace

std::expected<void, std::string> save_list_now(const App& app) {
  const auto rows = rows_of(app);
  auto saved = store::save_now(app.next_id, rows, app.columns, app.settings, app.queues);
  if (!saved) return std::unexpected(saved.error().text());
  return {};
}

std::expected<void, std::string> save_list_at_once(App& app) {
  // One writer at a time, and the saver's older text must not land after this one.
  if (app.saver) store::wait_saver_idle(*app.saver);
  const auto rows = rows_of(app);
  const auto saved = store::save_now(app.next_id, rows, app.columns, app.settings, app.queues);
  show(app, saved);
  if (!saved) return std::unexpected(saved.error().text());
  app.dirty = false;
  app.last_save = app.clocks.steady();
  return {};
}

void save_if_due(App& app) {
  const auto now = app.clocks.steady();
  if (app.dirty && now - app.last_save > std::chrono::seconds(1)) {
    const auto rows = rows_of(app);
    if (app.saver && store::has_saver(*app.saver)) {
      if (auto handed = store::request_save(*app.saver, app.next_id, rows, app.columns, app.settings, app.queues);
          !handed)
        show(app, handed);
    } else {
      // No saver thread: write here rather than leave the change unsaved.
      show(app, store::save_now(app.next_id, rows, app.columns, app.settings, app.queues));
    }
    app.dirty = false;
    app.last_save = now;
  }
  if (app.saver)
    if (auto result = store::take_result(*app.saver)) show(app, *result);
}

}  // namespace app
