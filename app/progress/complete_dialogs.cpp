#include "app/progress/complete_dialogs.h"
#include "app/slots/window_slots.h"

#include <algorithm>

namespace app {

void open_complete_dialog(App& app, const ListEntry& entry) {
  const std::uint64_t id = entry.item.id;
  if (std::ranges::any_of(app.slots->complete_dialogs, [id](const CompleteDialog& d) { return d.id == id; })) return;
  app.slots->complete_dialogs.push_back(CompleteDialog{.id = id,
                                                .file_name = entry.item.file_name,
                                                .size = entry.item.size,
                                                .folder = entry.item.dest.parent_path()});
}

}  // namespace app
