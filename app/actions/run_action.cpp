/*
 * Carries out a command by turning an Action into changes to App, requests to the window or calls
 * to the desktop. run_action logs it, works out the targets (for commands on several downloads)
 * and the context download (for commands on one), then tries the table of window commands before
 * its own switch. Most cases hand over to a function of another module; small ones change the
 * settings here and set app.dirty. ChosenAction::perform feeds a stored choice into the same path.
 */
#include "app/actions/run_action.h"

#include <filesystem>
#include <system_error>

#include "app/actions/dialog_opens.h"
#include "app/scheduler/open_scheduler.h"
#include "app/actions/download_actions.h"
#include "app/actions/picker_asks.h"
#include "app/actions/project_pages.h"
#include "app/actions/queue_actions.h"
#include "app/actions/show_in_folder.h"
#include "app/actions/window_opens.h"
#include "app/actions/stop_questions.h"
#include "app/adding/add_road.h"
#include "app/app.h"
#include "app/slots/window_slots.h"
#include "app/categories/category_moves.h"
#include "app/categories/category_windows.h"
#include "app/files/open_file.h"
#include "app/files/removal.h"
#include "app/help/system_information.h"
#include "app/intake/intake_torrent.h"
#include "app/jobs/jobs.h"
#include "app/language/language_window.h"
#include "app/list/column_defaults.h"
#include "app/list/list_ops.h"
#include "app/list/selection_ops.h"
#include "app/shutdown/shutdown.h"
#include "texts/ui_language.h"
#include "app/torrent/torrent_actions.h"
#include "app/torrent/torrent_intake.h"
#include "app/torrent/torrent_list_entry.h"
#include "core/log.h"
#include "ipc/data_folder.h"
#include "store/category_model.h"
#include "store/launch.h"

namespace app {
namespace {

logging::Logger& action_log() {
  // Made on the first call and kept for the program's life.
  static logging::Logger log = logging::get("zarodownload::app");
  return log;
}

// The context download: the named one, else the only selected one; only while it is in the list.
std::optional<std::uint64_t> context_download(const App& app, std::optional<ActionSubject> subject) {
  // With downloads 4 and 9 selected and no subject there is no context; with subject 4 it is 4. A
  // subject no longer in the list gives none, and the selection isn't used in its place.
  std::optional<std::uint64_t> id;
  if (subject) {
    id = subject->id;
  } else if (app.selection.size() == 1) {
    id = *app.selection.begin();
  }
  if (id && find_entry(app, *id) == nullptr) return std::nullopt;
  return id;
}

// A category's folder, made with its parents when missing (a failure shows when opening it).
void browse_category(App& app, const settings::Category& category) {
  // The folder takes the user's edits in category_dirs into account, not just the default folder.
  const std::filesystem::path folder =
      model::category_folder_with_edits(category, app.default_folder, app.settings.category_dirs);
  // The error code keeps a failed creation from throwing; the open is tried regardless.
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  launch::open_path_with_system(folder);
}


// The folder the theme list reads its theme files from (the data folder's "themes"), made when
// missing and opened with the desktop.
void open_themes_folder() {
  const auto data = ipc::data_dir();
  // Without a data folder the command does nothing.
  if (!data) return;
  const std::filesystem::path folder = *data / "themes";
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  launch::open_path_with_system(folder);
}

// The download's magnet link, made from its torrent's info hash; its address when there is none.
std::string magnet_text(const ListEntry& entry) {
  if (entry.item.torrent && !entry.item.torrent->hash.empty())
    return torrents::magnet_link(entry.item.torrent->hash, entry.item.file_name).href();
  return entry.item.url.href();
}

// The page a download's address came from, when its hand-off named one.
std::optional<std::string> page_address(const ListEntry& entry) {
  if (!entry.hand_off) return std::nullopt;
  // The video page is preferred to the referer. Only http and https addresses are passed on to the
  // desktop: a video page of another scheme is skipped and the referer tried next.
  for (const auto& page : {entry.hand_off->video_page, entry.hand_off->referer}) {
    if (page && (page->starts_with("http://") || page->starts_with("https://"))) return *page;
  }
  return std::nullopt;
}

void open_help_page(std::string_view page) {
  // The page is opened in the language the interface shows now.
  launch::open_with_system(help_page_address(page, i18n::catalogue().language_code(i18n::current_language())));
}

// Takes the setting by reference so the flip and the dirty mark stay together.
void toggle(App& app, bool& setting) {
  setting = !setting;
  app.dirty = true;
}

}  // namespace

void run_action(App& app, const Action& action, std::optional<ActionSubject> subject, ActionWindow& window) {
  // Logged before the work, so a command that then does nothing, such as one with a stale queue
  // position, still leaves its line.
  action_log().info("command {}", action_text(action));
  // Both are worked out once, before anything changes. The zero is a filler, passed only together
  // with false for "no subject".
  const std::vector<std::uint64_t> targets = action_targets(app, subject.has_value(), subject ? subject->id : 0);
  const std::optional<std::uint64_t> context = context_download(app, subject);
  // A command that opens a window does what its row in the table of window commands says.
  if (const WindowOpen* row = window_open_by_command(action.kind)) {
    row->open(app, action, context, window);
    return;
  }
  using K = ActionKind;
  switch (action.kind) {
    case K::HelpPage: open_help_page(action.text); break;
    case K::ReportProblem: help::start_problem_report(); break;
    case K::Support: launch::open_with_system(sponsor_address()); break;
    case K::Export: pick_export_file(app, action.flag); break;
    case K::Import: pick_import_file(app, action.flag); break;
    case K::AddMagnet: intake_torrent(app, std::nullopt, std::nullopt); break;
    case K::OpenTorrentFile: pick_torrent_file(app); break;
    case K::Exit:
      // When ask_before_exit returns true the exit stops here, and the main window stays as it is.
      if (ask_before_exit(app)) break;
      // The order matters: the window is hidden before the workers are shut down, so it isn't on
      // screen meanwhile, and closed only after they have stopped.
      window.hide_main();
      shutdown_workers(app);
      window.close_main();
      break;
    case K::Stop: pause_downloads(app, targets); break;
    case K::Remove: remove_downloads(app, targets, false); break;
    case K::RemoveWithFiles: remove_downloads(app, targets, true); break;
    case K::Resume: resume_downloads(app, targets); break;
    case K::StopAll: pause_all(app); break;
    case K::DeleteCompleted: delete_completed(app); break;
    // A position past the queues (a hand-off's or a stale menu's) changes nothing.
    case K::StartQueue:
      if (action.position < app.queues.size()) start_queue_by_user(app, action.position);
      break;
    case K::StopQueue:
      if (action.position < app.queues.size()) stop_queue_asking(app, action.position);
      break;
    case K::ToggleDropTarget: toggle(app, app.settings.drop_target); break;
    case K::ShowMain:
      app.hidden = false;
      // Clearing hidden and asking for the raise are two separate requests, both left in App
      // rather than asked of the window object.
      app.slots->main_window_raise = true;
      break;
    case K::Redownload:
      if (context) ask_redownload(app, *context);
      break;
    case K::MoveRename:
      // Two or more targets share one folder picker; otherwise the single context download gets a
      // save picker with its name.
      if (targets.size() >= 2) {
        start_moving_together(app, targets);
      } else if (context) {
        start_move_rename(app, *context);
      }
      break;
    case K::DeleteQueue: ask_delete_queue(app, action.position); break;
    case K::Browse: browse_category(app, action.category); break;
    case K::AddCategory: open_add_category(app); break;
    case K::DoubleClickOpen:
      app.settings.double_click_open = action.flag;
      app.dirty = true;
      break;
    case K::AddToQueue: add_to_queue(app, targets, action.position); break;
    case K::RemoveFromQueue: remove_from_queues(app, targets); break;
    case K::MoveToCategory: move_to_category(app, targets, action.category); break;
    case K::ToggleCategories: app.show_categories = !app.show_categories; break;
    // The window checks the dark-mode rule against these settings and applies the theme anew.
    case K::ToggleDarkMode:
      toggle(app, app.settings.dark_mode_support);
      // Called after the setting is flipped, since the window reads the new value.
      window.apply_theme();
      break;
    case K::ToggleAlwaysDark:
      toggle(app, app.settings.always_dark);
      window.apply_theme();
      break;
    case K::Theme:
      app.settings.theme = action.text;
      window.select_theme(action.text);
      app.dirty = true;
      // Asks for a repaint at the current steady time.
      app.repaint_at = app.clocks.steady();
      break;
    case K::DrawWith:
      // Earlier marks against the renderer are forgotten because the user chose it again. The
      // choice itself is only stored here, for the next start.
      window.forget_renderer_marks(action.renderer);
      action_log().info("draw with {} from the next start", renderer_name(action.renderer));
      app.settings.renderer = action.renderer;
      app.dirty = true;
      break;
    case K::InterfaceSize:
      // Capped before the narrowing cast, which would otherwise wrap: 70000 becomes 65535, not
      // 4464. The window then moves the value to its nearest size.
      window.set_zoom_level(static_cast<std::uint16_t>(std::min<std::uint64_t>(action.position, 65535)));
      break;
    case K::Language: set_ui_language(app, action.language); break;
    case K::Open:
      if (context) open_download(app, *context);
      break;
    case K::OpenWith:
      if (context) {
        if (const ListEntry* entry = find_entry(app, *context)) open_with_dialog(entry->item.dest);
      }
      break;
    case K::OpenThemesFolder: open_themes_folder(); break;
    case K::AddThemeFile: pick_theme_file(app); break;
    case K::TorrentInOrder:
    case K::TorrentEndsFirst:
      // One function serves both kinds; the flag is true for TorrentInOrder and false for
      // TorrentEndsFirst.
      if (context) torrents::toggle_torrent_order(app, *context, action.kind == K::TorrentInOrder);
      break;
    case K::TorrentCopyMagnet:
      if (context) {
        // Only an entry with a torrent part copies something; for others the clipboard is left
        // alone.
        if (const ListEntry* entry = find_entry(app, *context); entry && entry->item.torrent) {
          window.copy_text(magnet_text(*entry));
        }
      }
      break;
    // The page is opened for the user to find the link again; the properties take the new one.
    case K::RefreshAddress:
      if (context) {
        if (const ListEntry* entry = find_entry(app, *context)) {
          // The properties open even when no page is known, so a new address can still be typed
          // in.
          if (const auto page = page_address(*entry)) launch::open_with_system(*page);
          open_properties(app, *context);
        }
      }
      break;
    case K::OpenFolder:
      // The result isn't tested for null: context_download gave an id only after finding it in the
      // list, and nothing in between removes it.
      if (context) show_in_folder(find_entry(app, *context)->item.dest);
      break;
    case K::LimiterOn: set_limiter(app, true); break;
    case K::LimiterOff: set_limiter(app, false); break;
    // The targets go along only when flag is set; otherwise an empty list is passed and the new
    // queue takes no downloads.
    case K::NewQueue: open_scheduler_new_queue(app, window, action.flag ? targets : std::vector<std::uint64_t>{}); break;
    case K::EditQueue: open_scheduler_on_queue(app, window, action.position, 1); break;
    case K::ScheduleQueue: open_scheduler_on_queue(app, window, action.position, 0); break;
    case K::FindNext: find_next(app, window); break;
    case K::TorrentRecheck:
      if (context) (void)torrents::run_torrent_action(app, *context, {.kind = torrents::TorrentAction::Kind::Recheck});
      break;
    case K::TorrentReannounce:
      if (context) {
        (void)torrents::run_torrent_action(app, *context, {.kind = torrents::TorrentAction::Kind::Reannounce});
      }
      break;
    case K::Extract: extract_downloads(app, targets); break;
    case K::SelectAll: {
      // Selects the rows shown now, not the whole list. apply_selection also wants a drag base,
      // which has no use here, so a local one is passed and dropped.
      const std::vector<std::uint64_t> shown = shown_row_ids(app);
      DragBase no_drag;
      apply_selection(app, {.kind = SelectionOp::Kind::select_all}, shown, no_drag);
      break;
    }
    case K::ToggleColumn: toggle_column(app, action.position); break;
    case K::ResetColumns: reset_column_layout(app); break;
    case K::ClearFilters: clear_column_filters(app); break;
    case K::Arrange: arrange_list(app, action.column); break;
    // A default-made View replaces the current one.
    case K::ShowAll: app.view = settings::View{}; break;
    case K::None: break;
    // A new kind with neither a row in the table nor a case here is logged and then ignored, and
    // this default keeps the compiler from warning about it.
    default: break;
  }
}

void ChosenAction::perform(App& app, ActionWindow& window) {
  if (!choice_) return;
  // The choice is moved out and the member emptied before the run. Moving alone leaves the
  // optional filled, so a second call would run the leftover; emptying it afterwards would erase a
  // choice made during the run.
  Choice choice = std::move(*choice_);
  choice_.reset();
  run_action(app, choice.action, choice.subject, window);
}

}  // namespace app
