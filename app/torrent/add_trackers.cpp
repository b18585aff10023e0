#include "app/torrent/add_trackers.h"
#include "app/slots/window_slots.h"

#include "app/list/list_ops.h"
#include "app/torrent/torrent_actions.h"
#include "app/torrent/tracker_list_check.h"

namespace torrents {

void open_add_trackers(app::App& app, std::uint64_t id) {
  const app::ListEntry* entry = app::find_entry(app, id);
  if (entry == nullptr || !entry->item.torrent) return;
  // A form already open gives way to the new one: the window then shows this download and no text.
  app.slots->add_trackers = app::AddTrackersWindow{.id = id, .name = entry->item.file_name};
}

bool confirm_add_trackers(app::App& app, app::AddTrackersWindow& window) {
  auto checked = check_tracker_list(window.text);
  if (!checked) {
    window.error = std::move(checked.error());
    return false;
  }
  (void)run_torrent_action(app, window.id, {.kind = TorrentAction::Kind::AddTrackers, .trackers = std::move(*checked)});
  return true;
}

}  // namespace torrents
