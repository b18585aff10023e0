#include "app/intake/screens.h"

#include <algorithm>
#include <filesystem>
#include <iterator>

#include "app/actions/run_action.h"
#include "app/actions/window_opens.h"
#include "app/app.h"
#include "app/extension/extension_setup.h"
#include "app/helpers/helpers_prompt.h"
#include "app/intake/window_screens.h"
#include "app/slots/window_slots.h"
#include "app/video/sample_pages.h"
#include "crash/wiring.h"
#include "process/process_values.h"
#include "store/category_model.h"
#include "tools/registry/registry.h"

namespace app {
namespace {

namespace fs = std::filesystem;

fs::path general_folder(const App& app) {
  return model::category_folder_with_edits(settings::BuiltinCategory::general, app.default_folder,
                                           app.settings.category_dirs);
}

// Shows a progress window's tab by its name: a main tab taken out of the hidden ones and
// selected, or the torrent details opened on one of their tabs. Other names change nothing.
void select_progress_tab_by_name(ProgressWindow& window, std::string_view tab) {
  constexpr std::string_view kMainTabs[] = {"status", "limit", "done"};
  constexpr std::string_view kDetailTabs[] = {"files", "peers", "trackers", "pieces", "general"};
  for (std::uint8_t i = 0; i < std::size(kMainTabs); ++i)
    if (tab == kMainTabs[i]) {
      std::erase(window.hidden_tabs, i);
      window.selected_tab = i;
      return;
    }
  for (std::uint8_t i = 0; i < std::size(kDetailTabs); ++i)
    if (tab == kDetailTabs[i]) {
      window.details_shown = true;
      window.torrent_tab = i;
      return;
    }
}

// A window of the table of window commands, opened by its command as its row's show form makes
// it. Screens that name a download use the first of the list and do nothing when it is empty.
void open_by_command(App& app, const WindowOpen& row, std::string_view argument) {
  NoWindow no_window;
  Action action{.kind = row.command};
  std::optional<ActionSubject> subject;
  switch (row.show_form) {
    case ShowForm::command: break;
    case ShowForm::first_download:
      if (app.items.empty()) return;
      subject = ActionSubject{app.items.front().item.id};
      break;
    case ShowForm::page_text: action.text = std::string(argument); break;
    case ShowForm::rules_flag: action.flag = argument == "rules"; break;
    case ShowForm::category: {
      // The command line lower-cases the request, so the name is matched ignoring letter case.
      const auto category = model::find_category(model::all_categories(), argument);
      if (!category) return;
      action.category = *category;
      break;
    }
  }
  run_action(app, action, subject, no_window);
}

// The screens that are no window of the table: a state of the main window, a sample of a window
// that shows outside data, or a window opened some other way. False for an unknown name.
bool open_other_screen(App& app, std::string_view name, std::string_view argument) {
  NoWindow no_window;
  if (name == "extension") {
    extension::open_extension_setup(app);
  } else if (name == "existing-files") {
    // Three sample files of the General folder, so the question can be seen without a torrent.
    app.slots->existing_files = ExistingFilesNotice{.first = (general_folder(app) / "sample-track-01.flac").string(), .count = 3};
  } else if (open_sample_video_page(app, name, argument)) {
    // The video window with a built-in sample answer.
  } else if (name == "delete") {
    if (!app.items.empty())
      run_action(app, Action{.kind = ActionKind::Remove}, ActionSubject{app.items.front().item.id}, no_window);
  } else if (ask_window_screen(app, name, argument, process::offscreen())) {
    // A screen of the window's own state: its next frame opens it.
  } else if (name == "category-remove") {
    // The deletion question of a category in its remove form.
    const auto category = model::find_category(model::all_categories(), argument);
    if (!category) return true;
    run_action(app, Action{.kind = ActionKind::DeleteCategory, .category = *category}, std::nullopt, no_window);
    if (app.slots->category_delete) app.slots->category_delete->remove = true;
  } else if (name == "tray") {
    // Into the notification area, as the window's own minimise-to-tray does.
    app.slots->main_window_raise = false;
    app.hidden = true;
  } else if (name == "move-rename") {
    run_action(app, Action{.kind = ActionKind::MoveRename}, std::nullopt, no_window);
  } else if (name == "gallery") {
    // A sample page on the reserved example domain, so the window can be seen without a real one.
    app.slots->gallery_dialog = gallerydlg::new_gallery_dialog(general_folder(app), "https://gallery.example.com/album/sample");
  } else if (name == "helpers") {
    if (!app.slots->helpers_prompt) app.slots->helpers_prompt.emplace(HelpersPrompt{.tools_folder = tools::tools_folder()});
  } else if (name == "progress") {
    // The last download's progress window, opened once, on the tab the argument names.
    if (app.items.empty()) return true;
    const std::uint64_t id = app.items.back().item.id;
    auto open = std::ranges::find(app.slots->progress_windows, id, &ProgressWindow::id);
    if (open == app.slots->progress_windows.end()) {
      app.slots->progress_windows.push_back(ProgressWindow{.id = id, .show_complete = app.settings.show_complete});
      open = std::prev(app.slots->progress_windows.end());
    }
    select_progress_tab_by_name(*open, argument);
  } else {
    return false;
  }
  return true;
}

}  // namespace

std::optional<std::string> screen_request(App& app, std::string_view show, HandOffOrigin origin) {
  const auto colon = show.find(':');
  const std::string_view name = show.substr(0, colon);
  const std::string_view argument = colon == std::string_view::npos ? std::string_view() : show.substr(colon + 1);
  if (name == "crash-test") {
    // Runs only when VORQ_CRASH_TEST is "1"; the argument names the kind.
    crash::run_crash_test(argument);
    return std::nullopt;
  }
  if (app.headless) return std::string("there is no window to show");
  if (origin == HandOffOrigin::own_command_line) app.slots->main_window_raise = true;
  if (const WindowOpen* row = window_open_by_show(name)) {
    open_by_command(app, *row, argument);
  } else {
    (void)open_other_screen(app, name, argument);
  }
  return std::nullopt;
}

}  // namespace app
