#include "windows/main/window_table.h"

#include "windows/adddlg/add_url_window.h"
#include "windows/adddlg/duplicate_window.h"
#include "windows/adddlg/existing_files_window.h"
#include "windows/adddlg/file_info_window.h"
#include "windows/batch/batch_dialog.h"
#include "windows/categories/category_delete_window.h"
#include "windows/categories/category_editor.h"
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
#include "windows/dialogs/speed_settings_window.h"
#include "windows/dialogs/turn_off_window.h"
#include "windows/extension/extension_window.h"
#include "windows/feeds/feeds_window.h"
#include "windows/grabber/link_grabber_window.h"
#include "windows/help/tell_friend_window.h"
#include "windows/helpers/helpers_offer_window.h"
#include "windows/language/language_window.h"
#include "windows/options/options_window.h"
#include "windows/optpages/account_editor_window.h"
#include "windows/optpages/login_window.h"
#include "windows/optpages/pairing_window.h"
#include "windows/progress/progress_windows_pass.h"
#include "windows/scheduler/scheduler_window.h"
#include "windows/torrent/add_torrent_window.h"
#include "windows/torrent/add_trackers_window.h"
#include "windows/torrent/torrent_files_window.h"
#include "windows/torrent/torrent_settings_window.h"
#include "windows/update/update_window.h"
#include "windows/video/gallery_window.h"
#include "windows/video/social_window.h"
#include "windows/video/video_page_window.h"

namespace mainwin {
namespace {

constexpr WindowRow kWindowRows[] = {
    // first-run offers: the language chooser, helper programs, files already there, browser extension
    {"language", langpick::run_language_window},
    {"helpers-offer", helpers::run_helpers_offer},
    {"existing-files", adddlg::run_existing_files_window},
    {"extension", extensionwin::run_extension_window},
    // information: about, updates, the report of a crash since the last start, shortcuts, tell a friend
    {"about", dialogs::run_about_window},
    {"updates", updatedlg::run_update_window},
    {"crash-report", crashui::run_crash_report_window},
    {"shortcuts", dialogs::run_shortcuts_window},
    {"tell-friend", helpwin::run_tell_friend_window},
    // intake: the duplicate prompt, the queue pick, the link grabber
    {"duplicate", adddlg::run_duplicate_window},
    {"queue-pick", dialogs::run_queue_pick_window},
    {"grabber", grabber::run_link_grabber},
    // extraction: the 7-Zip notice, an archive's password
    {"needs-7zip", dialogs::run_needs_7zip_window},
    {"archive-password", dialogs::run_archive_password_window},
    // list confirmations: the category editor and deletion, a yes/no question, the add address,
    // the deletion of downloads, the limits notice
    {"category-editor", categories::run_category_editor},
    {"category-delete", categories::run_delete_category_window},
    {"confirm", dialogs::run_confirm_window},
    {"add-url", adddlg::run_add_url_window},
    {"delete", dialogs::run_delete_window},
    {"limit-notice", dialogs::run_limit_notice_window},
    {kExitRequest, nullptr},
    // the countdown before a power action
    {"turn-off", dialogs::run_turn_off_window},
    // download windows: file properties, checksums, find
    {"properties", dialogs::run_properties_windows},
    {"checksum", checksum::run_checksum_windows},
    {"find", dialogs::run_find_window},
    // the generic notice
    {"notice", dialogs::run_notice_window},
    // feature dialogs: torrents, video, gallery, social, feeds, batch, limiter, scheduler, options
    {"add-torrent", torrentdlg::run_add_torrent_window},
    {"add-trackers", torrentdlg::run_add_trackers_window},
    {"torrent-settings", torrentdlg::run_torrent_settings_window},
    {"torrent-files", torrentfiles::run_torrent_files_window},
    {"video-page", videodlg::run_video_page_window},
    {"gallery", gallerydlg::run_gallery_window},
    {"social", social::run_social_window},
    {"rss", feedsdlg::run_feeds_window},
    {"batch", batch::run_batch_dialog},
    {"speed-settings", dialogs::run_speed_settings_window},
    {"scheduler", scheduler::run_scheduler_window},
    {"options", options::run_options_window},
    {"pairing", optpages::run_pairing_window},
    {"login", optpages::run_login_window},
    {"account-editor", optpages::run_account_editor},
    // file information, progress and completion
    {"file-info", adddlg::run_file_info_window},
    {"progress", progress::run_progress_windows},
    {"complete", dialogs::run_complete_windows},
};

}  // namespace

std::span<const WindowRow> window_rows() { return kWindowRows; }

}  // namespace mainwin
