#pragma once
// The commands that start and stop downloads of the list. Ids that name no download are
// skipped. UI thread.

#include <cstdint>
#include <span>

#include "app/app.h"

namespace app {

// Stops every target that runs and marks it stopped by the user, so its queue does not start it
// again; the others are left alone.
void stop_downloads(App& app, std::span<const std::uint64_t> ids);

// Starts every target that does not run and is Queued, Stopped or Error, or Complete with a
// gallery part (a gallery fetches what it lacks), each with its progress window.
void resume_downloads(App& app, std::span<const std::uint64_t> ids);

}  // namespace app
