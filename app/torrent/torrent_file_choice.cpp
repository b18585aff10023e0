/*
 * Connects the torrent files window with the download list: one function opens the window from an
 * entry, the other writes the choice back into the entry, logs it and starts the ChooseFiles
 * action.
 */
#include "app/torrent/torrent_file_choice.h"
#include "app/slots/window_slots.h"

#include "app/jobs/jobs.h"
#include "texts/ui_language.h"
#include "app/torrent/torrent_actions.h"
#include "app/torrent/torrent_intake.h"
#include "app/torrent/torrents_state.h"

namespace app {

void apply_torrent_file_choice(App& app, std::uint64_t id, const torrents::FileChoice& choice) {
  ListEntry* entry = find_entry(app, id);
  if (entry == nullptr || !entry->item.torrent) return;
  std::optional<std::vector<std::uint64_t>> files;
  // All files are stored as an empty optional, so choosing everything equals a download that never
  // had a choice.
  if (!choice.all) files = choice.files;
  if (entry->item.torrent->files == files) return;
  // Must be set before the action starts, because run_torrent_action copies the spec out of this
  // entry.
  entry->item.torrent->files = files;
  const std::uint64_t n = choice.files.size();
  push_shown_message(app, entry->item,
                     i18n::catalogue().translate_plural(i18n::current_language(), n, "{n} file chosen to download",
                                                  "{n} files chosen to download"));
  // The entry has changed whatever becomes of the action. An entry without a job is not running,
  // which is what stay_stopped tells the session.
  app.dirty = true;
  (void)torrents::run_torrent_action(app, id,
                                     {.kind = torrents::TorrentAction::Kind::ChooseFiles,
                                      .trackers = {},
                                      .files = files,
                                      .stay_stopped = !entry->job});
}

void open_torrent_files(App& app, std::uint64_t id) {
  const ListEntry* entry = find_entry(app, id);
  if (entry == nullptr || !entry->item.torrent) return;
  // Has to come first, since app.torrents is dereferenced on the next line.
  torrents::ensure_torrents(app);
  if (auto state = torrents::files_dialog_state(entry->item, *app.torrents)) app.slots->torrent_files = std::move(*state);
}

}  // namespace app
