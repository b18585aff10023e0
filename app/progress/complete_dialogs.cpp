#include "app/progress/complete_dialogs.h"

#include <algorithm>

namespace app {

void open_complete_dialog(App& app, const ListEntry& entry) {
  const std::uint64_t id = entry.item.id;
  if (std::ranges::any_of(app.complete_dialogs, [id](const CompleteDialog& d) { return d.id == id; })) return;
  app.complete_dialogs.push_back(CompleteDialog{.id = id,
                                                .file_name = entry.item.file_name,
                                                .size = entry.item.size,
                                                .folder = entry.item.dest.parent_path()});
}

}  // namespace app
