#include "windows/main/app_pickers.h"

#include <utility>

#include "app/actions/download_actions.h"
#include "app/app.h"
#include "app/files/moves.h"
#include "app/texts/ui_language.h"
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

void run_app_pickers(app::App& app) {
  for (app::PickerAsk& ask : std::exchange(app.picker_asks, {})) {
    winui::pick_file_async(ask.key, winui::PickRequest{.kind = pick_kind(ask.kind),
                                                       .title = std::string(i18n::tr(ask.title)),
                                                       .start_folder = std::move(ask.start_folder),
                                                       .proposed_name = std::move(ask.proposed_name)});
  }
  if (auto answer = winui::take_picked_file("app-move-rename")) {
    if (*answer) {
      app::finish_move_rename(app, **answer);
    } else {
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
