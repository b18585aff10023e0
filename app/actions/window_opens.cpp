#include "app/actions/window_opens.h"

#include <algorithm>

#include "app/actions/dialog_opens.h"
#include "app/adding/add_road.h"
#include "app/adding/typed_address.h"
#include "app/app.h"
#include "app/batch/batch_form.h"
#include "app/categories/category_windows.h"
#include "app/checksum/checksum_dialog.h"
#include "app/feeds/feed_side.h"
#include "app/feeds/grabber_intake.h"
#include "app/list/list_ops.h"
#include "app/options/options_open.h"
#include "app/scheduler/open_scheduler.h"
#include "app/slots/window_slots.h"
#include "app/social/social_window.h"
#include "app/torrent/add_trackers.h"
#include "app/torrent/torrent_file_choice.h"
#include "app/torrent/torrent_settings_apply.h"
#include "app/updates/update_dialog.h"
#include "process/process_values.h"
#include "store/category_model.h"
#include "texts/ui_language.h"

namespace app {
namespace {

using CommandContext = std::optional<std::uint64_t>;

// The rows in the order of the command kinds; the window table keeps the order windows are drawn in.
constexpr WindowOpen kWindowOpens[] = {
    {.id = "add-url",
     .command = ActionKind::AddUrl,
     .show = "addurl",
     // An address waiting in Download File Info (a copied link, a drop) is decided first: its
     // window comes forward instead of a second form beside it, which was left behind once the
     // download started.
     .open = [](App& app, const Action&, CommandContext, ActionWindow& window) {
       if (app.slots->file_info) {
         window.raise_window("file-info");
       } else {
         open_add_url(app, window.clipboard_text());
       }
     }},
    {.id = "shortcuts",
     .command = ActionKind::Shortcuts,
     .show = "shortcuts",
     .open = [](App& app, const Action&, CommandContext, ActionWindow&) { app.slots->shortcuts_window = true; }},
    {.id = "updates",
     .command = ActionKind::CheckUpdates,
     .show = "updates",
     .open = [](App& app, const Action&, CommandContext, ActionWindow&) { updates::open_update_check(app); }},
    {.id = "about",
     .command = ActionKind::About,
     .show = "about",
     .open = [](App& app, const Action&, CommandContext, ActionWindow&) { app.slots->about_window = true; }},
    // One window at a time: an open one keeps its status line.
    {.id = "tell-friend",
     .command = ActionKind::TellFriend,
     .show = "tell-friend",
     .open = [](App& app, const Action&, CommandContext, ActionWindow&) {
       if (!app.slots->tell_friend) app.slots->tell_friend.emplace();
     }},
    {.id = "category-editor",
     .command = ActionKind::CategoryProps,
     .show = "category",
     .show_form = ShowForm::category,
     .open = [](App& app, const Action& action, CommandContext, ActionWindow&) { open_category_properties(app, action.category); }},
    {.id = "category-delete",
     .command = ActionKind::DeleteCategory,
     .show = "category-delete",
     .show_form = ShowForm::category,
     .open = [](App& app, const Action& action, CommandContext, ActionWindow&) { ask_delete_category(app, action.category); }},
    {.id = "language",
     .command = ActionKind::ChooseLanguage,
     .show = "language",
     .open = [](App& app, const Action&, CommandContext, ActionWindow&) { app.slots->language_chooser = true; }},
    {.id = "properties",
     .command = ActionKind::Properties,
     .show = "properties",
     .show_form = ShowForm::first_download,
     .open = [](App& app, const Action&, CommandContext context, ActionWindow&) {
       if (context) open_properties(app, *context);
     }},
    {.id = "speed-settings",
     .command = ActionKind::LimiterSettings,
     .show = "speedlimit",
     .open = [](App& app, const Action&, CommandContext, ActionWindow& window) { open_speed_settings(app, window); }},
    {.id = "scheduler",
     .command = ActionKind::Scheduler,
     .show = "scheduler",
     .open = [](App& app, const Action&, CommandContext, ActionWindow& window) { open_scheduler(app, window); }},
    {.id = "options",
     .command = ActionKind::Options,
     .show = "options",
     .show_form = ShowForm::page_text,
     .open = [](App& app, const Action& action, CommandContext, ActionWindow& window) { open_options(app, window, action.text); }},
    // One batch dialog at a time: an open one keeps what was typed in it.
    {.id = "batch",
     .command = ActionKind::Batch,
     .show = "batch",
     .open = [](App& app, const Action& action, CommandContext, ActionWindow& window) {
       if (app.slots->batch_dialog) return;
       const std::optional<std::string> clipboard = action.flag ? window.clipboard_text() : std::nullopt;
       if (clipboard && !one_word(*clipboard)) {
         // A copied list of links is no pattern: the link grabber takes its links.
         if (auto records = link_records(*clipboard); records.size() >= 2) {
           open_grabber_with(app, i18n::tr("Pasted"), records);
           return;
         }
       }
       app.slots->batch_dialog = batch::new_batch_form(clipboard);
     }},
    // One video window at a time: an open one keeps its page and answer.
    {.id = "video-page",
     .command = ActionKind::VideoPage,
     .show = "video-page",
     .open = [](App& app, const Action&, CommandContext, ActionWindow&) {
       if (app.slots->video_dialog) return;
       app.slots->video_dialog = VideoWindow{.folder = model::category_folder_with_edits(
                                                 settings::BuiltinCategory::video, app.default_folder, app.settings.category_dirs),
                                             .page = {},
                                             .hand_off = {}};
     }},
    // One social media window at a time; a link of the four sites on the clipboard is analysed.
    {.id = "social",
     .command = ActionKind::Social,
     .show = "social",
     .open = [](App& app, const Action&, CommandContext, ActionWindow& window) {
       if (app.slots->social_dialog) return;
       app.slots->social_dialog = social::new_social_window(
           model::category_folder_with_edits(settings::BuiltinCategory::video, app.default_folder,
                                             app.settings.category_dirs),
           process::offscreen() ? std::nullopt : window.clipboard_text());
     }},
    {.id = "torrent-settings",
     .command = ActionKind::TorrentSettings,
     .show = "torrent-settings",
     .open = [](App& app, const Action&, CommandContext, ActionWindow&) { torrents::open_torrent_settings(app); }},
    {.id = "add-trackers",
     .command = ActionKind::TorrentAddTrackers,
     .show = "add-trackers",
     .show_form = ShowForm::first_download,
     .open = [](App& app, const Action&, CommandContext context, ActionWindow&) {
       if (context) torrents::open_add_trackers(app, *context);
     }},
    {.id = "torrent-files",
     .command = ActionKind::TorrentFiles,
     .show = "",
     .open = [](App& app, const Action&, CommandContext context, ActionWindow&) {
       if (context) open_torrent_files(app, *context);
     }},
    {.id = "rss",
     .command = ActionKind::RssFeeds,
     .show = "rss",
     .show_form = ShowForm::rules_flag,
     .open = [](App& app, const Action& action, CommandContext, ActionWindow& window) {
       if (!app.slots->feeds_window && app.feeds)
         app.slots->feeds_window = new_feeds_window_state(app.feeds->store, action.flag);
       window.raise_window("rss");
     }},
    {.id = "checksum",
     .command = ActionKind::VerifyChecksum,
     .show = "checksum",
     .show_form = ShowForm::first_download,
     .open = [](App& app, const Action&, CommandContext context, ActionWindow&) {
       if (context) checksum::open_checksum_window(app, *context);
     }},
    {.id = "grabber",
     .command = ActionKind::LinkGrabber,
     .show = "grabber",
     .open = [](App& app, const Action&, CommandContext, ActionWindow& window) {
       open_grabber_with(app, "", {});
       window.raise_window("grabber");
     }},
    {.id = "find",
     .command = ActionKind::Find,
     .show = "find",
     .open = [](App& app, const Action&, CommandContext, ActionWindow& window) { open_find_window(app, window); }},
};

}  // namespace

std::span<const WindowOpen> window_opens() { return kWindowOpens; }

const WindowOpen* window_open_by_command(ActionKind command) {
  const auto* row = std::ranges::find(kWindowOpens, command, &WindowOpen::command);
  return row == std::end(kWindowOpens) ? nullptr : row;
}

const WindowOpen* window_open_by_show(std::string_view show) {
  if (show.empty()) return nullptr;
  const auto* row = std::ranges::find(kWindowOpens, show, &WindowOpen::show);
  return row == std::end(kWindowOpens) ? nullptr : row;
}

}  // namespace app
