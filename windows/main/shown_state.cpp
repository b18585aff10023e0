/*
 * Folds the list's row print, the App's flags and the window slots into one number, starting from
 * the row print. A caller that already has the list's facts passes them in; the shorter overload
 * gathers them first.
 */
#include "windows/main/shown_state.h"

#include "app/app.h"
#include "app/slots/window_slots.h"

namespace mainwin {

std::uint64_t shown_state(const app::App& app, const app::ListFacts& facts) {
  std::uint64_t hash = facts.rows_print;
  // Each step mixes the new value with the hash so far, so position counts: the same two flags
  // swapped give another number, and a false still changes the hash.
  const auto add = [&hash](std::uint64_t value) {
    hash ^= value + 0x9E3779B97F4A7C15ULL + (hash << 6) + (hash >> 2);
    hash *= 0xFF51AFD7ED558CCDULL;
  };
  const bool slots[] = {app.slots->notice.has_value(),        app.slots->limit_notice.has_value(),
                        app.slots->delete_confirm.has_value(), app.slots->file_info.has_value(),
                        app.slots->duplicate_prompt.has_value(), app.slots->video_dialog.has_value(),
                        app.slots->grabber.has_value(),       app.slots->torrent_add_dialog.has_value(),
                        app.power_deadline.has_value(), app.slots->language_chooser,
                        app.slots->main_window_raise,         app.hidden,
                        app.quitting,                  app.exit_requested,
                        app.slots->add_url_dialog.has_value(), app.slots->existing_files.has_value()};
  for (const bool filled : slots) add(filled);
  add(app.slots->extension_setup.has_value());
  // The setup's details exist only while its slot is filled; its presence was folded in just
  // before.
  if (app.slots->extension_setup) {
    add(app.slots->extension_setup->registered);
    add(app.slots->extension_setup->extension_seen);
    add(app.slots->extension_setup->seen_browsers.size());
  }
  // Only the numbers of open windows go in, not what they show.
  add(app.slots->progress_windows.size());
  add(app.slots->complete_dialogs.size());
  add(app.slots->properties_windows.size());
  return hash;
}

std::uint64_t shown_state(const app::App& app) { return shown_state(app, app::list_facts(app)); }

}  // namespace mainwin
