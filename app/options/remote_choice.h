#pragma once
// The Options window's remote-control settings: the port as typed, the settings the service would
// run with, and "Pair a device" (which hands them to the running service at once, before OK). UI
// thread.
#include <cstdint>

#include "app/app.h"
#include "remote/remote_server.h"

namespace app {

// The port text trimmed, read as a whole number (an optional "+", digits only, at most 65535);
// below 1024 or not a number, the port of the settings as the window opened. Pure.
[[nodiscard]] std::uint16_t typed_remote_port(const OptionsForm& form);

// The service's settings made of the working copy with the typed port and the extra host names.
[[nodiscard]] remote::RemoteSettings wanted_remote_settings(const OptionsForm& form);

// The settings the service should run with now: the window's preview while one is open, else the
// App's own.
[[nodiscard]] remote::RemoteSettings followed_remote_settings(const App& app);

// "Pair a device": the wanted settings become the window's preview and are applied to the service
// (a restart when they differ, which blocks this thread for its binding), a new pairing code is
// made and the pairing window opens. Without an open Options window it does nothing; without a
// service the pairing window opens and closes itself.
void apply_remote_and_pair(App& app);

}  // namespace app
