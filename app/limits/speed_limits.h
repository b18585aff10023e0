#pragma once
// The two limits over all downloads: the download quota (so many MB within so many hours) and the
// global speed limit shared between the engine's downloads and the torrent session.

#include <cstdint>
#include <span>
#include <vector>

#include "app/app.h"

namespace app {

// Counts what was downloaded since the previous step; stops every download when the quota is
// used up and starts them again when the window has moved on (or the quota was switched off).
void apply_quota(App& app);

// The download limit holds the download back now: it waits, without a job, for the limit to let it
// go on; Stop lets it go.
[[nodiscard]] bool held_by_limit(const App& app, std::uint64_t id);

// Stopped while the quota holds them back (their queue stopped, Stop All): they no longer wait for
// the quota's window to move on, which would start them on their own, and show as Stopped.
// Returns the ids let go.
std::vector<std::uint64_t> let_go_held_back(App& app, std::span<const std::uint64_t> ids);

// A speed smoothed over dt seconds: old + (rate - old) * (1 - e^(-dt/2)).
[[nodiscard]] double smoothed_speed(double old, double rate, double dt);

// Gives the engine's downloads their share of the global speed limit (the torrents' share first),
// asking again whether the user is idle when the limit applies only while the user is active.
void apply_global_limit(App& app);

// The global speed limit is on and, when it applies only while the user is active, the user was
// not last seen idle (not knowing counts as active).
[[nodiscard]] bool global_limit_applies(const App& app);

}  // namespace app
