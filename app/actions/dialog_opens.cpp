#include "app/actions/dialog_opens.h"

#include "app/limits/speed_settings.h"
#include "app/list/list_ops.h"

namespace app {

void open_find_window(App& app, ActionWindow& window) {
  if (app.find_window) {
    window.raise_window("find");
    return;
  }
  app.find_window = FindWindow{.query = app.last_find.value_or(find::FindRequest{}), .focus_sent = false};
}

void find_next(App& app, ActionWindow& window) {
  if (app.last_find) {
    find(app, *app.last_find);
    return;
  }
  open_find_window(app, window);
}

void find_from_window(App& app, const find::FindRequest& query) {
  app.find_window.reset();
  find(app, query);
  app.last_find = query;
}

void open_speed_settings(App& app, ActionWindow& window) {
  if (app.speed_settings) {
    window.raise_window("speed-settings");
    return;
  }
  app.speed_settings = new_speed_settings(app.settings);
}

}  // namespace app
