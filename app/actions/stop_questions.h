#pragma once
// The question before a stop that throws progress away: a running download whose server sends no
// parts of the file (its resume check answered No) starts again from the beginning when stopped.
// The user's Pause, Stop All, queue stop and exit ask first, with Yes to stop anyway and No (the
// default) to go on downloading; the confirmation window carries out the Yes. Stops nobody asked
// for at the window (a queue's stop time, the automation and remote commands, a signal) do not
// ask. UI thread.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "app/app.h"

namespace app {

// The downloads among `ids` that run, cannot be resumed and have something to lose.
[[nodiscard]] std::vector<std::uint64_t> unresumable_running(const App& app, std::span<const std::uint64_t> ids);

// Pause of `ids` (the toolbar, the menus, a progress window): asks when one of them would lose its
// progress, else stops them at once (stop_downloads).
void pause_downloads(App& app, std::span<const std::uint64_t> ids);
// Stop All: the same over every running download (stop_all), asked as Stop All.
void pause_all(App& app);
// Stop of a queue by the user: the same over the queue's running downloads (stop_queue).
void stop_queue_asking(App& app, std::size_t queue_index);
// Exit by the user: true when it asked, and the exit waits for the answer (Yes sets
// exit_confirmed and exit_requested); false when nothing would be lost or Yes was said already.
[[nodiscard]] bool ask_before_exit(App& app);

}  // namespace app
