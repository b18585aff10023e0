#include "app/crash/crash_beat.h"

#include "app/app.h"
#include "crash/wiring.h"

namespace app {

void crash_beat(App& app) {
  crash::note_phase(crash::PhaseKind::logic);
  const auto now = app.clocks.steady();
  if (app.crash_state_sent_at && now - *app.crash_state_sent_at <= std::chrono::seconds(2)) return;
  const std::uint64_t running = app.running_jobs;
  // The window's own scale replaces the interface size once the window draws.
  const float scale = static_cast<float>(app.settings.interface_size) / 100.0f;
  crash::note_app_state(app.items.size(), running, app.queues.size(), scale);
  app.crash_state_sent_at = now;
}

}  // namespace app
