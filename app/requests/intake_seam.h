#pragma once
// Where the logic step hands a plain hand-off to link intake.

#include "app/app.h"

namespace app {

// Seam until link intake is part of the App: adds the handed-over address as a new download in
// its category's folder, queued in the main queue when `later` is set, else started; with
// `start_queue` the main queue is started.
void hand_to_intake(App& app, ipc::LaunchRequest request);

// Adds a handed-over address as a new download (neither started nor queued) and gives its id: the
// request's name or the address's, made safe, in the folder of its category.
std::uint64_t add_handed_over(App& app, const url::Url& address, ipc::LaunchRequest request);

// Seam until the list operations are part of the App: takes the download out of the list and
// its queues, with its leftover files (and its file when `with_files`).
void remove_download(App& app, std::uint64_t id, bool with_files);

}  // namespace app
