#pragma once
// The application record: the download list with its queues and settings, the running work of
// every download, the hand-over slots of background work and the state slot of every window. Made
// once by create_app, owned by whoever runs the program (the window or the headless loop), used
// only on that thread and dropped through drop_app. Windows are plain data here: nothing in this
// record draws.

#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <unordered_map>
#include <vector>

#include "app/categories/category_form.h"
#include "app/batch/batch_form.h"
#include "app/checksum/checksum_dialog.h"
#include "app/crashes/crash_report_slot.h"
#include "app/list/column_filters.h"
#include "app/debrid/account_editor.h"
#include "app/helpers/helpers_prompt.h"
#include "app/intake/screen_ask.h"
#include "app/language/language_window.h"
#include "app/list/find_rows.h"
#include "app/list/list_facts.h"
#include "app/list/selection.h"
#include "app/logins/login_edit.h"
#include "app/options/options_form.h"
#include "app/record/recent_messages.h"
#include "settings/settings.h"
#include "app/torrent/files_dialog_state.h"
#include "app/torrent/torrent_settings_form.h"
#include "core/url.h"
#include "app/feeds/feeds_window_state.h"
#include "app/gallery/gallery_dialog.h"
#include "app/social/social_window.h"
#include "app/updates/update_dialog.h"
#include "app/extension/extension_setup.h"
#include "app/help/tell_friend.h"
#include "feeds/grabber/grabber_state.h"
#include "ipc/inbox.h"
#include "ipc/launch_request.h"
#include "store/list_records.h"
#include "store/saver.h"
#include "tools/install/sources.h"

namespace naming {
class NameGuard;
}
namespace rt {
class Runtime;
}
namespace limiter {
class Limiter;
}
namespace hosts {
class HostsTable;
}
namespace download {
class ConnectionBudget;
}
namespace net {
class AdapterChoice;
}
namespace netwatch {
class NetWatch;
}
namespace wake {
struct WakeState;
}
namespace extractq {
class ExtractQueue;
}
namespace app_debrid {
struct DebridState;
}
namespace torrents {
class TorrentsState;
struct Upkeep;
struct AddTorrentForm;  // app/torrent/add_torrent_form.h
}  // namespace torrents
namespace download {
struct DownloadProgress;
struct KeptAnswer;
}  // namespace download

namespace videodlg {
struct VideoDialog;
}

namespace app {

struct FeedSide;  // app/feeds/feed_side.h
struct RequestSetup;  // app/intake/request_setup.h
struct RemoteLink;  // app/remote/remote_service.h
struct TorrentAdds;  // app/intake/torrent_adds.h
struct FileInfoForm;  // app/adding/file_info_form.h
struct SchedulerState;  // app/scheduler/scheduler_state.h

// The clocks the record reads. Tests replace them to step through retries and schedules without
// waiting; everything else leaves the defaults (the system's clocks).
struct Clocks {
  std::function<std::chrono::steady_clock::time_point()> steady = [] { return std::chrono::steady_clock::now(); };
  std::function<std::chrono::system_clock::time_point()> wall = [] { return std::chrono::system_clock::now(); };
};

// The running work of one download (app/jobs/running_job.h).
class RunningJob;

// What a download carries while it runs; it runs exactly when its entry has one.
struct JobSlot {
  std::shared_ptr<RunningJob> job;
  std::chrono::steady_clock::time_point sampled_at{};
  std::uint64_t sampled_bytes = 0;
  double speed = 0.0;  // bytes per second, smoothed
  std::uint64_t messages_seen = 0;
  std::optional<std::uint64_t> changes_seen;  // the job's change count at the last progress copy
};

// One download of the list: the stored record and what lives only while the program runs.
struct ListEntry {
  store::Item item{};
  std::optional<JobSlot> job;
  // The last progress copy of its job, for the list columns and the progress window.
  std::shared_ptr<const download::DownloadProgress> progress;
  // What a browser or the command line handed over with the address (cookies, referrer, user
  // agent, POST data, proxy details); used to build its requests. Behind a pointer, as the
  // request is large and a long list holds one entry per download.
  std::shared_ptr<const ipc::LaunchRequest> hand_off;
  std::optional<std::pair<std::string, std::string>> login;  // user, password; never stored
  // The reservation of the free name chosen for a new download (`item.dest`), held until its
  // engine run takes it over, so that downloads set up together never choose the same name.
  std::shared_ptr<naming::NameGuard> name_claim;
  std::vector<std::string> subtitle_notes;
  // The downloaded bytes the quota has counted; none while the download has not run since.
  std::optional<std::uint64_t> quota_seen;
  bool transient = false;  // started early from the file-information window; not saved yet
};

struct RetryMark {
  std::chrono::system_clock::time_point last_failure{};
  std::uint32_t count = 0;
};

// The state of the chosen network adapter as last seen.
struct AdapterState {
  enum class Kind : std::uint8_t { none, connected, missing };
  Kind kind = Kind::none;
  std::string name;
  std::uint32_t index = 0;
  std::vector<std::string> addresses;
  bool operator==(const AdapterState&) const = default;
};

// The download quota: one-second buckets of what was downloaded (the bytes seen are kept per
// entry, `ListEntry::quota_seen`).
struct QuotaTracker {
  bool watching = false;  // some entry has bytes seen
  std::deque<std::pair<std::chrono::steady_clock::time_point, std::uint64_t>> buckets;
};

struct SmoothedSpeed {
  double bytes_per_second = 0.0;
  std::optional<std::chrono::steady_clock::time_point> sampled_at;
  std::uint64_t last_total = 0;                            // engine: the limiter's byte count
  std::map<std::uint64_t, std::uint64_t> last_per_id;  // torrents: per download
};

struct TorrentShare {
  bool on = false;
  std::uint64_t bytes_per_second = 0;
  std::optional<std::chrono::steady_clock::time_point> changed_at;
};

// Free disk space of the General folder for the automation list answer; filled by a blocking task.
struct FreeSpaceSlot {
  std::mutex lock;
  std::optional<std::uint64_t> free;
  std::optional<std::chrono::steady_clock::time_point> measured_at;
};

// The user's idleness as last read (logind's idle hint), for a global speed limit that applies
// only while the user is active; read on the blocking pool at most every 10 s while that is asked.
struct IdleSlot {
  std::mutex lock;
  std::optional<bool> idle;  // none: not known, which counts as active
  std::optional<std::chrono::steady_clock::time_point> asked_at;
  std::function<std::optional<bool>()> read{};  // empty: platform::user_idle; tests put their own here
};

// A move or rename of a finished file, done on a worker thread; the logic step takes the outcome.
struct MoveJob {
  struct Outcome {
    std::mutex lock;
    bool done = false;
    std::optional<std::string> error;  // set on failure
  };
  std::uint64_t id = 0;
  std::filesystem::path to;
  std::shared_ptr<Outcome> outcome = std::make_shared<Outcome>();
};

// An address waiting for the file-information window, with the hand-off that brought it.
struct PendingAdd {
  url::Url address{};
  ipc::LaunchRequest hand_off{};
  std::optional<std::pair<std::string, std::string>> login;  // typed in the add-address window
  std::string_view source = "with Add URL";  // where it came from, for the log's "Added {source}"
};

// ---- window slots: plain data, empty while the window is closed --------------------------------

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

// A download started early from the file-information window that must move to another target
// (or, with none, leave the list with its files) once its job has stopped.
struct Retarget {
  std::uint64_t id = 0;
  std::optional<std::filesystem::path> to;
  bool restart = false;
  bool only_finished = false;  // Later on an early start: undone only when its job finished the file
};

struct DuplicatePrompt {
  ipc::LaunchRequest hand_off{};
  std::optional<PendingAdd> add;  // an add of the Add URL window instead of a whole hand-off
  std::string_view source = "from the command line";  // where the hand-off came from (intake_links)
  std::uint64_t existing_id = 0;
  std::string existing_name;
  std::uint8_t chosen = 1;  // the answer picked in the window (1, 2 or 3 of duplicate_action)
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

// An armed power action: performed by the main frame when the deadline passes.
struct PowerCountdown {
  std::chrono::steady_clock::time_point deadline{};
  bool force = false;
  store::PowerAction kind = store::PowerAction::shut_down;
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

struct App {
  App();
  ~App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  // Store contents (saved to downloads.json).
  std::vector<ListEntry> items;
  std::uint64_t next_id = 1;
  std::vector<store::Queue> queues;  // 0: main queue, 1: synchronisation queue
  settings::Settings settings{};
  std::optional<store::Layout> columns;

  // Running marks of the queues, index for index with `queues` (never stored). Read and write
  // through queue_running/set_queue_running (app/queues/queue_marks.h), which keep it in step.
  std::vector<bool> queue_running;

  // Services and shared slots.
  rt::Runtime* runtime = nullptr;  // not owned; outlives the record
  std::optional<ipc::HandOffReceiver> requests;
  std::function<void()> wake;  // asks the owner to run the logic step soon; any thread
  // Asks for the next logic step without a frame where the owner can tell them apart (the
  // window's tick, which draws only when what it shows changed); UI thread. Empty: `wake`.
  std::function<void()> step_soon;
  std::shared_ptr<store::SaveSlot> saver;
  store::SaveFailureNotices save_notices{};
  // Automation answers held until a save that holds their change is on disk (app/saving/): the
  // requests after them are not kept waiting for the write.
  struct HeldAnswer {
    ipc::AnswerSender answer;
    std::uint64_t copy_number = 0;  // the first hand-over to the saver that holds the change
    std::string text;               // sent once it is written
    std::function<std::string(const std::string& error)> on_failure;  // the answer when it could not be
  };
  std::vector<HeldAnswer> held_answers;
  std::shared_ptr<limiter::Limiter> engine_limiter;
  std::shared_ptr<hosts::HostsTable> hosts_table;
  // The connections all downloads hold at once: started downloads beyond it wait their turn.
  std::shared_ptr<download::ConnectionBudget> connection_budget;
  std::shared_ptr<FreeSpaceSlot> free_space;  // made by App()
  std::shared_ptr<IdleSlot> user_idle;        // made by App()
  Clocks clocks{};
  // When the crash monitor was last offered the application's state (app/crash).
  std::optional<std::chrono::steady_clock::time_point> crash_state_sent_at;

  // Download bookkeeping.
  // Whether some download may have a job: set when one starts, kept while the logic step's scan
  // finds one. Without jobs the step leaves the list alone, but for a scan now and then.
  bool jobs_may_run = false;
  std::size_t running_jobs = 0;  // as the step's latest scan counted them
  std::optional<std::chrono::steady_clock::time_point> jobs_scanned_at;
  std::set<std::uint64_t> user_stopped;
  // Downloads a queue started (its own run, the link grabber's and a batch's Start, the
  // Scheduler's "Start now"): their end opens no "Download complete" window unless the user
  // watches them in a progress window. A start with its progress window takes the mark away.
  std::set<std::uint64_t> queue_started;
  // Running downloads asked to be removed: they leave the list once their job has ended
  // (id → with their files).
  std::map<std::uint64_t, bool> remove_when_stopped;
  std::map<std::uint64_t, RetryMark> retry_marks;
  std::vector<std::uint64_t> adapter_paused;
  std::vector<std::uint64_t> held_back;
  bool limit_reached = false;
  std::map<std::uint64_t, std::shared_ptr<download::KeptAnswer>> pending_states;
  std::vector<ProgressWindow> progress_windows;
  std::vector<CompleteDialog> complete_dialogs;
  std::vector<PropertiesWindow> properties_windows;
  std::vector<MoveJob> moves;
  std::uint64_t net_fingerprint = 0;
  AdapterState last_adapter{};
  // The adapter downloads are bound to, as last seen (none: the system's choice).
  std::shared_ptr<const net::AdapterChoice> adapter_choice;
  std::shared_ptr<netwatch::NetWatch> netwatch;  // the watcher of the chosen adapter
  // Keeping the computer awake while a waking queue runs, and the wake timer of the next start.
  std::unique_ptr<::wake::WakeState> wake_state;
  // Finished archives waiting for, or in, extraction.
  std::unique_ptr<extractq::ExtractQueue> extract_queue;
  // The archive named by the open note that 7-Zip is needed.
  std::optional<std::string> seven_zip_note;
  // The debrid accounts' clients and host lists.
  std::shared_ptr<app_debrid::DebridState> debrid;
  // The remote-control service, once start_remote_service made it (app/remote/).
  std::shared_ptr<RemoteLink> remote;
  TorrentShare torrent_share{};
  SmoothedSpeed torrent_speed{};
  // The torrent session's slot and the per-frame torrent bookkeeping (app/torrent/).
  std::shared_ptr<torrents::TorrentsState> torrents;
  std::shared_ptr<torrents::Upkeep> torrent_upkeep;
  // (next id, length) of the list when it last held no torrent and no session ran: the per-step
  // upkeep walks the list again only once a download was added or the list changed length.
  std::optional<std::pair<std::uint64_t, std::size_t>> no_torrents_seen;
  // Torrents added without a window, read in the background before they join the list.
  std::shared_ptr<TorrentAdds> torrent_adds;
  SmoothedSpeed engine_speed{};
  QuotaTracker quota{};
  std::deque<PendingAdd> pending_adds;
  std::vector<Retarget> retargets;
  // While the logic step takes requests in: the downloads intake starts (id, with its progress
  // window), started only once the list that names them is on disk.
  std::optional<std::vector<std::pair<std::uint64_t, bool>>> held_starts;
  // Of those, the downloads whose target intake found free on disk in this same pass, with that
  // target: started still aimed there, they do not ask the disk again (a look-up of a missing name
  // waits for the folder's lock while other downloads create files there).
  std::unordered_map<std::uint64_t, std::filesystem::path> held_targets_free;
  std::uint32_t tick_second = 0;
  store::Day tick_day{};  // the local date of the previous queue tick
  std::optional<PowerCountdown> power_deadline;
  std::shared_ptr<FeedSide> feeds;  // followed feeds and their rules (app/feeds/)

  // Window and list state.
  settings::View view{};
  settings::View last_view{};
  bool show_categories = true;
  bool branch_all = true, branch_unfinished = true, branch_finished = true, branch_queues = true;
  Selection selection{};
  // The list's facts gathered once for the frame being drawn (the chrome reads them several times
  // a frame); none between frames.
  std::optional<ListFacts> frame_facts;
  std::optional<std::uint64_t> selection_cursor{}, selection_pivot;
  ColumnFilters column_filters{};  // the list's column filters; kept while the program runs
  std::optional<std::size_t> scroll_to_row;  // the list scrolls to this shown row on its next frame
  std::vector<std::uint64_t> move_many;      // ids waiting for the folder of a Move/Rename of several
  std::optional<std::uint64_t> pending_move;  // the download waiting for its Move/Rename target
  std::vector<PickerAsk> picker_asks;         // pickers the window starts in its next frame
  float zoom = 1.0F;
  std::filesystem::path default_folder;

  // Window slots.
  std::optional<Notice> notice;
  std::vector<Notice> queued_notices;  // pending; the next logic step shows the newest, drops the rest
  std::deque<RecentMessage> recent_messages;  // oldest first (app/record/recent_messages.h)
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
  // The run's yt-dlp update check has started (the first video window of the run starts it).
  bool ytdlp_update_started = false;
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
  bool associations_checked = false;  // the once-a-run torrent handler set-up ran
  bool main_window_raise = false;  // the window is asked to come forward
  std::vector<ScreenAsk> screen_asks;  // screens the window opens in its next frame, in order (app/intake/)

  // Timers.
  std::chrono::steady_clock::time_point created_at;
  std::chrono::steady_clock::time_point last_save;
  std::chrono::steady_clock::time_point last_state_report;
  // The earliest repaint the logic step asked for; the owner's loop sleeps until then.
  std::optional<std::chrono::steady_clock::time_point> repaint_at;

  // The sign-in store's count of secrets it confirmed, as the logic step last saw it.
  std::uint64_t keychain_stored_seen = 0;

  // Flags.
  bool dirty = false;
  bool in_intake = false;
  bool hidden = false;
  bool quitting = false;
  bool exit_requested = false;
  // The user said Yes to exiting though downloads running then start again from the beginning.
  bool exit_confirmed = false;
  bool headless = false;
  bool workers_stopped = false;
};

// What the program start hands to create_app.
struct AppStart {
  rt::Runtime* runtime = nullptr;
  std::optional<ipc::HandOffReceiver> requests;
  std::function<void()> wake{};
  // The loaded list (store::load_downloads), its items already in the App's own rows
  // (list_entries), so that the App takes them as they are.
  std::vector<ListEntry> entries;
  settings::Settings settings{};
  std::vector<store::Queue> queues;
  std::optional<store::Layout> columns;
  std::uint64_t next_id = 1;
  enum class Mode : std::uint8_t { normal, hidden, minimized };
  Mode mode = Mode::normal;
  Clocks clocks{};
  std::shared_ptr<netwatch::NetWatch> netwatch;  // none: the system's adapters are watched
};

// The App's rows of loaded items, each item moved into its row. Any thread (a start makes them
// beside its other work).
[[nodiscard]] std::vector<ListEntry> list_entries(std::vector<store::Item> items);
// Builds the record from the loaded list and starts its list saver. Never fails.
[[nodiscard]] std::unique_ptr<App> create_app(AppStart start);
// Stops the workers, adds the hand-offs that came too late, waits for the saver and writes the
// list synchronously, then releases the record.
void drop_app(std::unique_ptr<App> app);

// The entry of the download with `id`, or nullptr.
[[nodiscard]] ListEntry* find_entry(App& app, std::uint64_t id);
[[nodiscard]] const ListEntry* find_entry(const App& app, std::uint64_t id);

}  // namespace app
