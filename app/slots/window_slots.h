#pragma once
// The state slot of every window: plain data, empty while its window is closed. The App holds one
// record of them (`App::slots`); the window side and the operations that open windows include
// this header, the rest of the program only the App's own (app/app.h).

#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/app.h"
#include "app/batch/batch_form.h"
#include "app/categories/category_form.h"
#include "app/checksum/checksum_dialog.h"
#include "app/crashes/crash_report_slot.h"
#include "app/debrid/account_editor.h"
#include "app/extension/extension_setup.h"
#include "app/feeds/feeds_window_state.h"
#include "app/gallery/gallery_dialog.h"
#include "app/help/tell_friend.h"
#include "app/helpers/helpers_prompt.h"
#include "app/intake/screen_ask.h"
#include "app/language/language_window.h"
#include "app/list/find_rows.h"
#include "app/logins/login_edit.h"
#include "app/options/options_form.h"
#include "app/social/social_window.h"
#include "app/torrent/files_dialog_state.h"
#include "app/torrent/torrent_settings_form.h"
#include "app/updates/update_dialog.h"
#include "feeds/grabber/grabber_state.h"
#include "tools/install/sources.h"

namespace torrents {
struct AddTorrentForm;  // app/torrent/add_torrent_form.h
}
namespace videodlg {
struct VideoDialog;
}

namespace app {

struct RequestSetup;  // app/intake/request_setup.h
struct FileInfoForm;  // app/adding/file_info_form.h
struct SchedulerState;  // app/scheduler/scheduler_state.h

struct Notice {
  std::string title;
  std::string text;
};

// A yes/no question before a step that cannot be undone: the main frame shows it and carries out
// the step on Yes; No or a closed window only drops it.
struct ConfirmRequest {
  enum class Step : std::uint8_t { redownload, delete_queue, restore_categories, pause, stop_all, stop_queue, exit };
  std::string title;    // English: translated when shown, and the window's id ("confirm-" + title)
  std::string message;  // translated and filled already
  Step step = Step::redownload;
  std::uint64_t target = 0;  // the download's id, or the queue's index
  std::vector<std::uint64_t> targets{};  // the downloads a pause stops
  // The question replaces or deletes something of the user's: No is its default, and Enter answers No.
  bool no_by_default = true;
};

// The question before downloads are removed (the main frame asks it and removes on yes).
struct DeleteConfirm {
  std::vector<std::uint64_t> ids;
  std::string first_name;
  bool single_unfinished = false;
  bool delete_files = false;  // the preset of the "delete files" box
  bool answered = false;
  bool plain_remove = true;  // Remove (true) or RemoveWithFiles (false)
  bool dont_show = false;    // "Don't show this dialog again"
};

// The question before a category is deleted, and which of its two choices is picked: keep the
// downloads (moved to General) or remove them from the list.
struct CategoryDeletion {
  settings::Category category = settings::BuiltinCategory::general;
  bool remove = false;
};

// The add-address window ("Enter new address to download"): what the user typed so far.
struct AddUrlWindow {
  std::string address;
  bool use_authorization = false;
  std::string login{}, password{};
  std::vector<std::string> history;  // the address history as the window opened, newest first
  std::optional<std::string> error;  // translated; shown beside "Use authorization"
  bool list_open = false;
};

// The "Files already there" question: the first file found and how many there are.
struct ExistingFilesNotice {
  std::string first;
  std::uint64_t count = 0;
};

// The download file-information window ("Download File Info").
struct FileInfoWindow {
  PendingAdd request{};
  std::filesystem::path save_as;
  settings::Category category = settings::BuiltinCategory::general;
  std::string description;
  bool direct = false;
  std::optional<std::pair<std::string, std::string>> login;  // user, password
  bool save_as_changed = false;
  std::optional<std::uint64_t> started_id;  // the download started early from this window
  bool closing = false;                       // the window is being cancelled or closed
  std::shared_ptr<FileInfoForm> form;       // what the window shows and edits (app/adding/)
};

struct DuplicatePrompt {
  ipc::LaunchRequest hand_off{};
  std::optional<PendingAdd> add;  // an add of the Add URL window instead of a whole hand-off
  std::string_view source = "from the command line";  // where the hand-off came from (intake_links)
  std::uint64_t existing_id = 0;
  std::string existing_name;
  std::uint8_t chosen = 1;  // the answer picked in the window (1, 2 or 3 of duplicate_action)
  bool raised = false;      // the window was brought in front (of the browser that sent the address)
};

struct VideoWindow {
  std::filesystem::path folder;
  std::string page;
  ipc::LaunchRequest hand_off{};
  std::shared_ptr<videodlg::VideoDialog> dialog;  // the window's state, made when it first shows
};

// The torrent add window: a magnet link or a .torrent file or address waiting for the user's
// choice of files and folder (app/intake/intake_torrent.h).
struct TorrentAddWindow {
  std::optional<std::string> source;            // none: the window asks for one
  std::shared_ptr<const RequestSetup> request;  // the request settings of a .torrent address
  std::shared_ptr<torrents::AddTorrentForm> form;  // what the window shows and edits, once open
};

// The add-trackers window of one torrent download (app/torrent/add_trackers.h).
struct AddTrackersWindow {
  std::uint64_t id = 0;
  std::string name;                  // the download's name
  std::string text;                  // the addresses typed, one a line
  std::optional<std::string> error;  // the message of the last failed check
  bool focus_given = false;            // the box was given the keyboard for this form
  bool raised = false;                 // the window was brought forward for this form
};

// A progress window of one download, with the after-done actions armed in it (flags of
// run_after_done, app/queues/queue_tick.h) and what the window shows and asks for
// (windows/progress): it lives only as long as the window.
struct ProgressWindow {
  std::uint64_t id = 0;
  bool show_complete = true;
  std::string speed_text = "10";   // "Maximum download speed:", KBytes per second
  std::string upload_text = "50";  // "Maximum upload speed:"
  std::optional<std::uint32_t> after_done;
  struct SpeedRequest {
    bool on = false;
    std::uint64_t bytes_per_second = 0;
    bool remember = false;
  };
  struct UploadRequest {
    bool on = false;
    std::uint64_t bytes_per_second = 0;
  };
  struct FileChoice {
    std::vector<std::uint64_t> files;  // torrent file numbers, in the Files tab's order
    std::uint64_t size = 0;
    bool all = false;
  };
  std::optional<SpeedRequest> speed_request;
  std::optional<UploadRequest> upload_request;
  std::optional<FileChoice> file_choice;
  std::vector<std::uint8_t> hidden_tabs;
  std::uint8_t selected_tab = 0;   // 0 status, 1 speed limiter, 2 on completion
  std::uint8_t torrent_tab = 0;    // 0 files, 1 peers, 2 trackers, 3 pieces, 4 general
  std::uint8_t turn_off_mode = 0;  // 0 shut down, 1 sleep, 2 hibernate
  bool details_shown = true;
  bool use_limiter = false, limiter_loaded = false, remember_limit = false, limit_uploading = false;
  bool hang_up = false, exit_when_done = false, turn_off = false, force_processes = false;
  bool hidden = false;  // hidden in the notification area
  bool raise = false;   // asked for again while open: it comes back from the taskbar and forward
};

// The properties window of one download; `raise` asks the window to come forward. The texts are
// the window's working copy, filled when it first shows (`filled`); only OK hands them back.
struct PropertiesWindow {
  std::uint64_t id = 0;
  bool raise = false;
  bool filled = false;
  std::string address{}, description{}, referer{}, user{}, password{};
  std::optional<std::string> error;  // the address check's message under the fields
  std::optional<std::filesystem::path> move_to;  // the folder Move chose, moved into on OK
  bool files_requested = false;                    // "Files...": the torrent files window asked for
  bool direct = false;                             // not through a debrid service
};

struct CompleteDialog {
  std::uint64_t id = 0;
  std::string file_name;
  std::optional<std::uint64_t> size;
  std::filesystem::path folder;
  bool asked = false;      // the user asked to see it: shown with the keyboard
  bool dont_show = false;  // "Don't show this dialog again"
};

// The Speed Limiter settings window's working copy: nothing reaches the settings before OK.
struct SpeedSettings {
  std::string per_file_text;  // KBytes per second, as typed
  std::string global_text;    // KBytes per second, as typed
  bool on_startup = false;
  bool limit_all = false;
  bool only_while_active = false;
};

// The "Download later" queue picker: the downloads to put into a queue and the user's choice.
struct QueuePick {
  std::vector<std::uint64_t> ids;
  std::vector<std::string> names;  // the queues' names when the picker opened
  std::size_t index = 0;
  bool start_now = false;
};

// The find window's pending query; the body gives the text box the focus once.
struct FindWindow {
  find::FindRequest query{};
  bool focus_sent = false;
};

struct LimitNotice {
  std::uint64_t mb = 0;
  std::uint64_t hours = 0;
  std::chrono::system_clock::time_point resume_at{};
};

// A file or folder picker the App asks the window to start; the answer comes back in a later
// frame under `key` ("app-move-rename", "app-move-many").
struct PickerAsk {
  enum class Kind : std::uint8_t { folder, move_to_folder, open_file, save_file };
  std::string key;
  Kind kind = Kind::open_file;
  std::string title;  // English: translated when shown
  std::optional<std::filesystem::path> start_folder;
  std::string proposed_name;  // save_file only
  // (name, extensions without the dot; none: all files), names English: translated when shown.
  std::vector<std::pair<std::string, std::vector<std::string>>> filters;
};

// ---- the record ---------------------------------------------------------------------------------

struct WindowSlots {
  std::vector<ProgressWindow> progress_windows;
  std::vector<CompleteDialog> complete_dialogs;
  std::vector<PropertiesWindow> properties_windows;
  std::vector<PickerAsk> picker_asks;         // pickers the window starts in its next frame
  std::optional<Notice> notice;
  std::vector<Notice> queued_notices;  // pending; the next logic step shows the newest, drops the rest
  std::optional<DeleteConfirm> delete_confirm;
  std::optional<ConfirmRequest> confirm;
  std::optional<AddUrlWindow> add_url_dialog;
  std::optional<ExistingFilesNotice> existing_files;
  std::optional<FileInfoWindow> file_info;
  std::optional<DuplicatePrompt> duplicate_prompt;
  std::deque<DuplicatePrompt> duplicate_queue;
  std::optional<VideoWindow> video_dialog;
  std::optional<gallerydlg::GalleryDialogState> gallery_dialog;  // the gallery window
  std::optional<social::SocialWindow> social_dialog;  // the social media downloader window
  // Where the windows' tool installs look (tests point them at loopback); none: the publishers'.
  std::optional<tools_install::ReleaseSources> tool_sources;
  // The link grabber's links and packages, checked online by the logic step (feeds/grabber).
  std::optional<grabber::GrabberState> grabber;
  // The feeds window while it is open (windows/feeds).
  std::optional<FeedsWindowState> feeds_window;
  std::optional<TorrentAddWindow> torrent_add_dialog;
  std::optional<AddTrackersWindow> add_trackers;
  std::optional<torrents::TorrentSettingsForm> torrent_settings;  // the torrent settings window
  std::optional<LimitNotice> limit_notice;
  std::optional<categories::CategoryForm> category_edit;  // the category editor's form
  std::optional<CategoryDeletion> category_delete;
  bool category_from_file_info = false;  // the editor was opened from the file-information window
  std::optional<torrents::TorrentFilesDialog> torrent_files;  // the torrent files window
  std::optional<batch::BatchForm> batch_dialog;  // the batch download dialog
  std::vector<checksum::ChecksumDialog> checksum_windows;  // one per download
  std::vector<checksum::CheckReport> checksum_reports;  // checks of closed windows, told when done
  std::optional<SpeedSettings> speed_settings;
  std::optional<OptionsForm> options_window;  // the Options window
  std::optional<QueuePick> queue_pick;
  std::shared_ptr<SchedulerState> scheduler;  // the Scheduler window's copies while it is open
  std::optional<FindWindow> find_window;
  std::optional<find::FindRequest> last_find;  // the last search made from the find window
  bool language_chooser = false;  // the chooser is asked for (at the first start or from the menu)
  std::optional<LanguageWindow> language_window;  // the chooser's state while it is open
  std::optional<HelpersPrompt> helpers_prompt;  // the offer to fetch the video helpers
  bool shortcuts_window = false;  // the keyboard-shortcuts window is open
  bool about_window = false;      // the about box is open
  updates::Updates updates{};     // the check-for-updates window and the automatic check
  std::optional<help::TellFriendWindow> tell_friend;  // the tell-a-friend window is open
  std::optional<extension::ExtensionSetup> extension_setup;  // the browser-extension set-up window
  bool extension_offered = false;  // the set-up window was considered this run
  // The crash report window over a report the crash monitor left; looked for once, at the start.
  std::optional<CrashReportWindow> crash_report;
  bool crash_report_checked = false;
  bool pairing_window = false;    // the "Pair a device" window is open
  std::optional<LoginEdit> login_edit;  // the Options window's login dialog
  std::optional<app_debrid::AccountEditor> account_editor;  // the Options window's "Add an account"
  bool main_window_raise = false;  // the window is asked to come forward
  std::vector<ScreenAsk> screen_asks;  // screens the window opens in its next frame, in order (app/intake/)
};

}  // namespace app
