/*
 * Works in two halves on each call: it first starts a picker for every queued ask, then polls for
 * answers under fixed keys and passes a picked path to the matching step. The key is the only link
 * between the halves, so an ask is answered here only if its key is one of those polled below.
 */
#include "windows/main/app_pickers.h"

#include <utility>

#include "app/actions/action_window.h"
#include "app/actions/download_actions.h"
#include "app/app.h"
#include "app/slots/window_slots.h"
#include "app/exchange/list_exchange.h"
#include "app/files/moves.h"
#include "app/intake/intake_torrent.h"
#include "texts/ui_language.h"
#include "ui/theme/theme_file.h"
#include "windows/main/theme_file_add.h"
#include "windows/pickers/file_picker.h"

namespace mainwin {
namespace {

winui::PickKind pick_kind(app::PickerAsk::Kind kind) {
  switch (kind) {
    case app::PickerAsk::Kind::folder: return winui::PickKind::Folder;
    case app::PickerAsk::Kind::move_to_folder: return winui::PickKind::MoveToFolder;
    case app::PickerAsk::Kind::open_file: return winui::PickKind::OpenFile;
    case app::PickerAsk::Kind::save_file: return winui::PickKind::SaveFile;
  }
  return winui::PickKind::OpenFile;
}

}  // namespace

void run_app_pickers(app::App& app, app::ActionWindow& window) {
  // Taking the whole list out first leaves the slot empty, so no ask is started twice and one
  // queued during the loop waits for the next call. The loop owns the list, which is why strings
  // can be moved out of each ask.
  for (app::PickerAsk& ask : std::exchange(app.slots->picker_asks, {})) {
    // A theme file is most often pywal's colours: the picker starts in their folder.
    if (ask.key == "app-theme-file" && !ask.start_folder) {
      // A start folder given by the ask is kept; without a colours path it stays unset.
      if (const auto colours = themefile::pywal_colors_path()) ask.start_folder = colours->parent_path();
    }
    winui::PickRequest request{.kind = pick_kind(ask.kind),
                               .title = std::string(i18n::tr(ask.title)),
                               .start_folder = std::move(ask.start_folder),
                               .proposed_name = std::move(ask.proposed_name)};
    for (auto& [name, extensions] : ask.filters)
      request.filters.push_back({std::string(i18n::tr(name)), std::move(extensions)});
    winui::pick_file_async(ask.key, std::move(request));
  }
  for (const bool vu2 : {true, false}) {
    // The outer value says that an answer has come, the inner one that it holds a path. An answer
    // without a path is taken and dropped, so it does not come up again under this key.
    if (auto answer = winui::take_picked_file(vu2 ? "app-export-vu2" : "app-export-txt"); answer && *answer)
      app::export_list_pick(app, **answer, vu2);
  }
  if (auto answer = winui::take_picked_file("app-import"); answer && *answer) app::import_list_pick(app, **answer);
  if (auto answer = winui::take_picked_file("app-theme-file"); answer && *answer) add_theme_file(app, **answer, window);
  // Runs on every call, not just when a theme file was picked in this one.
  follow_theme_file_adds(app, window);
  if (auto answer = winui::take_picked_file("app-torrent-file"); answer && *answer)
    app::intake_torrent(app, (*answer)->string(), std::nullopt);
  if (auto answer = winui::take_picked_file("app-move-rename")) {
    if (*answer) {
      app::finish_move_rename(app, **answer);
    } else {
      // An answer without a path must end the pending move, or it would stay set with no picker
      // left to finish it.
      app.pending_move.reset();
    }
  }
  if (auto answer = winui::take_picked_file("app-move-many")) {
    if (*answer) {
      app::move_many_to(app, **answer);
    } else {
      app.move_many.clear();
    }
  }
}

}  // namespace mainwin
