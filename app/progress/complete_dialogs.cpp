/*
 * Keeps a first-in, first-out list of completion windows with at most one per download id, so a
 * repeated opening only updates the one already there.
 */
#include "app/progress/complete_dialogs.h"
#include "app/slots/window_slots.h"

#include <algorithm>

namespace app {

void open_complete_dialog(App& app, const ListEntry& entry, CompleteOpening opening) {
  const std::uint64_t id = entry.item.id;
  const auto waiting = std::ranges::find(app.slots->complete_dialogs, id, &CompleteDialog::id);
  if (waiting != app.slots->complete_dialogs.end()) {
    // A request by the user sticks: a window that came by itself turns into an asked one, but a
    // later opening by itself does not turn it back.
    waiting->asked = waiting->asked || opening == CompleteOpening::asked;
    return;
  }
  app.slots->complete_dialogs.push_back(CompleteDialog{.id = id,
                                                .file_name = entry.item.file_name,
                                                .size = entry.item.size,
                                                .folder = entry.item.dest.parent_path(),
                                                .asked = opening == CompleteOpening::asked});
}

}  // namespace app
