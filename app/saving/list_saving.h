#pragma once
// Saving the list while the program runs: at most one hand-over to the list saver per second,
// and the saver's write errors shown in the notice.

#include <expected>
#include <string>

#include "app/app.h"

namespace app {

// The logic step's saving stage: when `dirty` and more than 1 s since the last hand-over, the
// list is encoded and handed to the saver (written at once when there is no saver thread); then
// any write error the saver left is shown.
void save_if_due(App& app);

// Encodes and writes the list on the calling thread (shutdown). The error text on failure.
std::expected<void, std::string> save_list_now(const App& app);

// Lets the saver finish, then writes the list on the calling thread, for a change whose answer
// waits until it is on disk; a failure is shown like the saver's. The error text on failure.
std::expected<void, std::string> save_list_at_once(App& app);

}  // namespace app
