#pragma once
// The commands that change which queue holds a download, and the question before a queue is
// deleted. UI thread.

#include <cstdint>
#include <span>

#include "app/app.h"

namespace app {

// Each id in order leaves every other queue and joins queue `position` once. A Complete
// download moves only into the synchronisation queue; elsewhere it stays where it is. A position
// that names no queue changes nothing.
void add_to_queue(App& app, std::span<const std::uint64_t> ids, std::uint64_t position);

// The ids leave every queue.
void remove_from_queues(App& app, std::span<const std::uint64_t> ids);

// Asks before the queue at `position` is deleted (the confirmation window carries it out). The
// two first queues, the main and the synchronisation queue, are never deleted.
void ask_delete_queue(App& app, std::uint64_t position);

}  // namespace app
