#include "windows/main/shown_state.h"

#include "app/app.h"

namespace mainwin {

std::uint64_t shown_state(const app::App& app, const app::ListFacts& facts) {
  std::uint64_t hash = facts.rows_print;
  const auto add = [&hash](std::uint64_t value) {
    hash ^= value + 0x9E3779B97F4A7C15ULL + (hash << 6) + (hash >> 2);
    hash *= 0xFF51AFD7ED558CCDULL;
  };
  const bool slots[] = {app.notice.has_value(),        app.limit_notice.has_value(),
                        app.delete_confirm.has_value(), app.file_info.has_value(),
                        app.duplicate_prompt.has_value(), app.video_dialog.has_value(),
                        app.grabber.has_value(),       app.torrent_add_dialog.has_value(),
                        app.power_deadline.has_value(), app.language_chooser,
                        app.main_window_raise,         app.hidden,
                        app.quitting,                  app.exit_requested,
                        app.add_url_dialog.has_value(), app.existing_files.has_value()};
  for (const bool filled : slots) add(filled);
  add(app.extension_setup.has_value());
  if (app.extension_setup) {
    add(app.extension_setup->registered);
    add(app.extension_setup->extension_seen);
    add(app.extension_setup->seen_browsers.size());
  }
  add(app.progress_windows.size());
  add(app.complete_dialogs.size());
  add(app.properties_windows.size());
  return hash;
}

std::uint64_t shown_state(const app::App& app) { return shown_state(app, app::list_facts(app)); }

}  // namespace mainwin
