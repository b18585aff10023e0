/*
 * Decides which remote-control settings the service runs with while Options is open. Pairing
 * builds them from the form, keeps them there as a preview and applies them at once.
 * followed_remote_settings returns that preview until the form is gone, and then the App's own
 * settings again.
 */
#include "app/options/remote_choice.h"
#include "app/slots/window_slots.h"

#include "app/options/options_open.h"
#include "app/remote/remote_service.h"
#include "core/ascii.h"

namespace app {

std::uint16_t typed_remote_port(const OptionsForm& form) {
  const std::uint64_t typed = typed_number(ascii::trim(form.port_text), 0, 65535);
  // Unreadable text reads as 0, which is also below 1024, so "abc", "80" and "70000" all fall back
  // to the port the window opened with.
  return typed >= 1024 ? static_cast<std::uint16_t>(typed) : form.opened.remote_port;
}

remote::RemoteSettings wanted_remote_settings(const OptionsForm& form) {
  settings::Settings s = form.working;
  s.remote_port = typed_remote_port(form);
  return remote_settings(s);
}

remote::RemoteSettings followed_remote_settings(const App& app) {
  if (app.slots->options_window && app.slots->options_window->remote_preview) return *app.slots->options_window->remote_preview;
  return remote_settings(app.settings);
}

void apply_remote_and_pair(App& app) {
  if (!app.slots->options_window) return;
  const remote::RemoteSettings wanted = wanted_remote_settings(*app.slots->options_window);
  app.slots->options_window->remote_preview = wanted;
  if (app.remote && app.remote->service) {
    app.remote->applied = wanted;
    app.remote->service->apply_settings(wanted);
    (void)app.remote->service->new_pairing_code();
  }
  app.slots->pairing_window = true;
}

}  // namespace app
