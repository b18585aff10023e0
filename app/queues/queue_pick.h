#pragma once
// Downloads added to be downloaded later: the "Download later" picker chooses their queue when the
// settings ask for it (queue_panel_later, queue_panel_batch for a batch's downloads) and no picker
// is open; otherwise they go into the first queue at once. UI thread.

#include <cstdint>
#include <span>

#include "app/app.h"

namespace app {

void download_later(App& app, std::span<const std::uint64_t> ids, bool batch);

// OK: each download not yet in the chosen queue joins it in the order of the ids, the queue starts
// when asked, the list is saved; with the queue gone since, they join the first queue. The picker
// is dropped.
void answer_queue_pick(App& app, std::size_t index, bool start_now);
// Cancel (or the window closed): the downloads are in the list already, so they join the first
// queue, as without the picker, rather than wait in no queue that could start them. The picker
// is dropped.
void cancel_queue_pick(App& app);

}  // namespace app
