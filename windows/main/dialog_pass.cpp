#include "windows/main/dialog_pass.h"

#include <asio/post.hpp>

#include "app/app.h"
#include "core/runtime.h"
#include "platform/torrent_handler.h"
#include "windows/adddlg/add_url_window.h"
#include "windows/adddlg/duplicate_window.h"
#include "windows/adddlg/existing_files_window.h"
#include "windows/adddlg/file_info_window.h"
#include "windows/categories/category_delete_window.h"
#include "windows/categories/category_editor.h"
#include "windows/batch/batch_dialog.h"
#include "windows/video/video_page_window.h"
#include "windows/video/gallery_window.h"
#include "windows/video/social_window.h"
#include "windows/checksum/checksum_window.h"
#include "windows/crash/crash_report_window.h"
#include "windows/dialogs/about_box.h"
#include "windows/dialogs/archive_windows.h"
#include "windows/dialogs/complete_window.h"
#include "windows/dialogs/confirm_window.h"
#include "windows/dialogs/delete_window.h"
#include "windows/dialogs/find_window.h"
#include "windows/dialogs/notice_windows.h"
#include "windows/dialogs/properties_window.h"
#include "windows/dialogs/queue_pick_window.h"
#include "windows/dialogs/shortcuts_window.h"
#include "windows/scheduler/scheduler_window.h"
#include "windows/torrent/add_torrent_window.h"
#include "windows/torrent/add_trackers_window.h"
#include "windows/torrent/torrent_settings_window.h"
#include "windows/torrent/torrent_files_window.h"
#include "windows/dialogs/speed_settings_window.h"
#include "windows/dialogs/turn_off_window.h"
#include "windows/progress/progress_windows_pass.h"
#include "windows/language/language_window.h"
#include "windows/options/options_window.h"
#include "windows/optpages/login_window.h"
#include "windows/optpages/pairing_window.h"
#include "windows/feeds/feeds_window.h"
#include "windows/extension/extension_window.h"
#include "windows/grabber/link_grabber_window.h"
#include "windows/helpers/helpers_offer_window.h"
#include "windows/optpages/account_editor_window.h"
#include "windows/help/tell_friend_window.h"
#include "windows/update/update_window.h"

namespace mainwin {
namespace {

// Each step stands for the windows of its place in the order; the dialog windows join their step
// as they are built (language chooser, helper offer, notices, confirmations, the add and feature
// dialogs, the options, progress and completion windows).
// language chooser, helper programs, files already there, browser extension
void first_run_offers(app::App& app) {
  langpick::run_language_window(app);
  helpers::run_helpers_offer(app);
  adddlg::run_existing_files_window(app);
  extensionwin::run_extension_window(app);
}
// about, updates, shortcuts, tell a friend, the report of a crash since the last start
void information_windows(app::App& app) {
  dialogs::run_about_window(app);
  updatedlg::run_update_window(app);
  crashui::run_crash_report_window(app);
  dialogs::run_shortcuts_window(app);
  helpwin::run_tell_friend_window(app);
}
// duplicate prompt, queue pick, link grabber
void intake_windows(app::App& app) {
  adddlg::run_duplicate_window(app);
  dialogs::run_queue_pick_window(app);
  grabber::run_link_grabber(app);
}
// 7-Zip notice, archive password
void extraction_windows(app::App& app) {
  dialogs::run_needs_7zip_window(app);
  dialogs::run_archive_password_window(app);
}
// category editor, redownload, queue removal, add address, deletion, limits notice
void list_confirmations(app::App& app) {
  categories::run_category_editor(app);
  categories::run_delete_category_window(app);
  dialogs::run_confirm_window(app);
  adddlg::run_add_url_window(app);
  dialogs::run_delete_window(app);
  dialogs::run_limit_notice_window(app);
}

// The exit request closes the main window, once per request.
void exit_request(app::App& app, PassActions& actions) {
  if (!app.exit_requested) return;
  app.exit_requested = false;
  actions.close_main_window = true;
}

// the countdown before a power action
void power_countdown(app::App& app) { dialogs::run_turn_off_window(app); }
// file properties, checksums, find
void download_windows(app::App& app) {
  dialogs::run_properties_windows(app);
  checksum::run_checksum_windows(app);
  dialogs::run_find_window(app);
}
// The generic notice.
void notice_window(app::App& app) { dialogs::run_notice_window(app); }
// Once per run: the program is made the handler of magnet links and .torrent files again when the
// setting asks for it (another program may have taken them since). The tools it runs may take a
// few seconds: off the UI thread. Sharing again is the torrent upkeep's (follow_keep_sharing).
void torrent_setup(app::App& app) {
  if (app.associations_checked) return;
  app.associations_checked = true;
  if (!app.settings.torrent_associations || app.runtime == nullptr) return;
  asio::post(app.runtime->blocking_executor(), [] { platform::set_torrent_association(true); });
}
// torrent, feed, video, gallery, batch, options, scheduler, limiter
void feature_dialogs(app::App& app) {
  torrentdlg::run_add_torrent_window(app);
  torrentdlg::run_add_trackers_window(app);
  torrentdlg::run_torrent_settings_window(app);
  torrentfiles::run_torrent_files_window(app);
  videodlg::run_video_page_window(app);
  gallerydlg::run_gallery_window(app);
  social::run_social_window(app);
  feedsdlg::run_feeds_window(app);
  batch::run_batch_dialog(app);
  dialogs::run_speed_settings_window(app);
  scheduler::run_scheduler_window(app);
  options::run_options_window(app);
  optpages::run_pairing_window(app);
  optpages::run_login_window(app);
  optpages::run_account_editor(app);
}
// file information, waiting adds, progress and completion
void progress_windows(app::App& app) {
  adddlg::run_file_info_window(app);
  progress::run_progress_windows(app);
  dialogs::run_complete_windows(app);
}

}  // namespace

PassActions dialog_pass(app::App& app) {
  PassActions actions;
  first_run_offers(app);
  information_windows(app);
  intake_windows(app);
  extraction_windows(app);
  list_confirmations(app);
  exit_request(app, actions);
  power_countdown(app);
  download_windows(app);
  notice_window(app);
  torrent_setup(app);
  feature_dialogs(app);
  progress_windows(app);
  return actions;
}

}  // namespace mainwin
