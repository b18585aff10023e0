/*
 * Treats a mark that is not there yet as not running, and grows the marks to the number of queues
 * before writing one, as the two lists can differ in length.
 */
#include "app/queues/queue_marks.h"

namespace app {

bool queue_running(const App& app, std::size_t index) {
  return index < app.queues.size() && index < app.queue_running.size() && app.queue_running[index];
}

void set_queue_running(App& app, std::size_t index, bool running) {
  if (index >= app.queues.size()) return;
  if (app.queue_running.size() < app.queues.size()) app.queue_running.resize(app.queues.size(), false);
  app.queue_running[index] = running;
}

}  // namespace app
