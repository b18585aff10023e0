/*
 * Opens the Find and Speed Limiter windows by filling a slot in app.slots. A filled slot means the
 * window is open, so a second request raises it by its id and leaves its content alone. last_find
 * links the searches: find_from_window records it, find_next repeats it and open_find_window
 * proposes it.
 */
#include "app/actions/dialog_opens.h"
#include "app/slots/window_slots.h"

#include "app/limits/speed_settings.h"
#include "app/list/list_ops.h"

namespace app {

void open_find_window(App& app, ActionWindow& window) {
  if (app.slots->find_window) {
    window.raise_window("find");
    return;
  }
  app.slots->find_window = FindWindow{.query = app.slots->last_find.value_or(find::FindRequest{}), .focus_sent = false};
}

void find_next(App& app, ActionWindow& window) {
  if (app.slots->last_find) {
    find(app, *app.slots->last_find);
    return;
  }
  open_find_window(app, window);
}

void find_from_window(App& app, const find::FindRequest& query) {
  app.slots->find_window.reset();
  find(app, query);
  app.slots->last_find = query;
}

void open_speed_settings(App& app, ActionWindow& window) {
  if (app.slots->speed_settings) {
    window.raise_window("speed-settings");
    return;
  }
  app.slots->speed_settings = new_speed_settings(app.settings);
}

}  // namespace app
