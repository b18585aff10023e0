#pragma once
// The application record: the download list with its queues and settings, the running work of
// every download and the hand-over slots of background work; the state slot of every window sits
// behind `slots` (app/slots/window_slots.h, included by the window side and the operations that
// open windows). Made once by create_app, owned by whoever runs the program (the window or the
// headless loop), used only on that thread and dropped through drop_app. Nothing in this record
// draws.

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
#include <unordered_set>
#include <vector>

#include "app/actions/sliced_command.h"
#include "app/files/move_job.h"
#include "app/limits/held_back.h"
#include "app/limits/turn_line.h"
#include "app/list/id_marks.h"
#include "app/list/column_filters.h"
#include "app/list/list_facts.h"
#include "app/list/selection.h"
#include "app/record/recent_messages.h"
#include "core/url.h"
#include "ipc/inbox.h"
#include "ipc/launch_request.h"
#include "settings/settings.h"
#include "store/list_records.h"
#include "store/saver.h"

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
}  // namespace torrents
namespace download {
struct DownloadProgress;
struct KeptAnswer;
}  // namespace download

namespace app {

struct FeedSide;  // app/feeds/feed_side.h
struct RemoteLink;  // app/remote/remote_service.h
struct TorrentAdds;  // app/intake/torrent_adds.h
struct WindowSlots;  // app/slots/window_slots.h
struct QuotaFileWriter;  // app/limits/quota_file.cpp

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
  std::unordered_set<std::uint64_t> seen_ids;  // the downloads whose entry has bytes seen
  std::deque<std::pair<std::chrono::steady_clock::time_point, std::uint64_t>> buckets;
  // The file that keeps the state over a restart (app/limits/quota_file.h); none: nothing is kept.
  std::optional<std::filesystem::path> file;
  std::shared_ptr<QuotaFileWriter> writer;
  // What was last kept: the reached mark, how many were held, and when.
  bool kept_reached = false;
  std::size_t kept_held = 0;
  std::optional<std::chrono::steady_clock::time_point> kept_at;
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

// An address waiting for the file-information window, with the hand-off that brought it.
struct PendingAdd {
  url::Url address{};
  ipc::LaunchRequest hand_off{};
  std::optional<std::pair<std::string, std::string>> login;  // typed in the add-address window
  std::string_view source = "with Add URL";  // where it came from, for the log's "Added {source}"
  std::uint64_t overwrites = 0;  // the listed download it is to replace once accepted (0: none)
};


// A download started early from the file-information window that must move to another target
// (or, with none, leave the list with its files) once its job has stopped.
struct Retarget {
  std::uint64_t id = 0;
  std::optional<std::filesystem::path> to;
  bool restart = false;
  bool only_finished = false;  // Later on an early start: undone only when its job finished the file
};

// An armed power action: performed by the main frame when the deadline passes.
struct PowerCountdown {
  std::chrono::steady_clock::time_point deadline{};
  bool force = false;
  store::PowerAction kind = store::PowerAction::shut_down;
};

// ---- the record ---------------------------------------------------------------------------------

struct App {
  App();
  ~App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  // Store contents (saved to downloads.json).
  std::vector<ListEntry> items;
  // Rows a large removal took out of the list, freed a slice per step (app/files/removal.h).
  std::vector<std::vector<ListEntry>> removed_rows;
  // The rows a large removal let go, on their way out of the list: once it let the last go they
  // leave a stretch of the list per step (app/files/removal.h). The rows before `kept` are the kept
  // ones in their order, those from `kept` to `next` the leaving ones gathered behind them, the
  // rest not reached yet. No view shows the leaving rows, nor does a save hold them.
  struct RowsLeaving {
    std::vector<std::uint64_t> listed;
    IdMarks ids;  // `listed`
    bool passing = false;
    std::size_t kept = 0, next = 0;
  };
  std::optional<RowsLeaving> rows_leaving;
  // The items' addresses for the duplicate check, made at its first look-up (app/intake/listed_address.h).
  std::shared_ptr<struct ListedAddresses> listed_addresses;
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
  // Downloads added (or kept by the file-information window) since the new rows were last written
  // beside the list (record_new_rows): the user's confirm is on disk before the next save.
  std::vector<std::uint64_t> unrecorded_adds;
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
  // The downloads whose entry holds a job, as start_download gave them one: the logic step polls
  // these and drops those whose job has ended, so a long list is not walked each step. The step's
  // scan of the whole list now and then makes it whole again.
  std::unordered_set<std::uint64_t> job_ids;
  std::optional<std::chrono::steady_clock::time_point> jobs_scanned_at;
  std::set<std::uint64_t> user_stopped;
  // Downloads a queue started (its own run, the link grabber's and a batch's Start, the
  // Scheduler's "Start now"): their end opens no "Download complete" window unless the user
  // watches them in a progress window. A start with its progress window takes the mark away.
  std::set<std::uint64_t> queue_started;
  // Running downloads, and those whose files are being moved, asked to be removed: they leave the
  // list once their job or move has ended (id → with their files).
  std::map<std::uint64_t, bool> remove_when_stopped;
  std::map<std::uint64_t, RetryMark> retry_marks;
  std::vector<std::uint64_t> adapter_paused;
  HeldBack held_back;
  bool limit_reached = false;
  // Downloads started while the connection budget was taken, waiting for their engine download.
  TurnLine turn_line;
  std::map<std::uint64_t, std::shared_ptr<download::KeptAnswer>> pending_states;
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
  // The names rows hold in a folder, as last given to a download started there
  // (app/list/held_targets.h).
  struct KeptHeldNames {
    std::string folder;
    std::shared_ptr<const std::vector<std::string>> names;
  };
  std::vector<KeptHeldNames> held_names_kept;
  // While a run of starts goes on, what it found of the targets the rows hold (HeldTargetsIndexed).
  // A Resume of many rows keeps it across its steps, and while the rows it started wait their
  // turn: then every change of a row's target is noted in it as it is made (set_destination with
  // the App, a row added).
  struct HeldTargetsIndex {
    // A row, with where it stood in `items` when it was indexed: a hint, checked against its id.
    struct Row {
      std::uint64_t id = 0;
      std::size_t at = 0;
    };
    std::uint64_t next_id = 0;  // rows from this id on came in since the rows were last looked at
    // The rows with a target, whatever their state, by the hash of their file's name, in its
    // order: the first `walked` rows of the list, walked at the run's first look-up or, kept, a
    // stretch per step, until `by_name_made`. Beside them the rows whose targets changed or that
    // came in meanwhile, by the hash of the name noted, and the rows whose starts asked meanwhile,
    // by the hash of the name each held once the next start asked (a start may give its row
    // another name, and changes no other row), and the row that asked last.
    mutable std::vector<std::pair<std::size_t, Row>> by_name;
    // The same rows by the hash of their folder's text (trailing separators trimmed), and those
    // whose folder is written with "." or ".." parts or doubled separators.
    mutable std::vector<std::pair<std::size_t, Row>> by_folder;
    mutable std::vector<Row> unplain;
    mutable std::unordered_set<std::uint64_t> gone;  // rows that left the list since
    mutable std::size_t walked = 0;
    mutable bool by_name_made = false;
    mutable std::unordered_multimap<std::size_t, std::uint64_t> noted;
    mutable std::unordered_multimap<std::size_t, std::uint64_t> asked;
    mutable std::uint64_t asking = 0;
    int runs = 0;       // runs of starts under way (HeldTargetsIndexed)
    bool kept = false;  // kept across steps (keep_held_targets)
    // The names held in a folder as a start there last found them in this run, with the row of
    // each: the next start there looks again only at the row started last, whose start went on
    // after it asked (it may have taken another name), while the list keeps its length and next
    // id. Dropped at the run's end: between steps rows finish or start, which is not noted.
    struct FolderNames {
      std::string folder;
      std::vector<std::uint64_t> ids;
      std::shared_ptr<const std::vector<std::string>> names;
      std::size_t rows = 0;
      std::uint64_t next_id = 0;
      std::uint64_t last_asking = 0;
    };
    std::vector<FolderNames> names;
  };
  std::optional<HeldTargetsIndex> held_index;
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
  // Commands on many rows under way, carried out in order a slice per step; a slice works for
  // about `slice_budget` (at least a few rows).
  std::deque<SlicedCommand> sliced_commands;
  std::chrono::nanoseconds slice_budget = std::chrono::milliseconds(25);
  std::optional<std::uint64_t> pending_move;  // the download waiting for its Move/Rename target
  float zoom = 1.0F;
  std::filesystem::path default_folder;
  std::deque<RecentMessage> recent_messages;  // oldest first (app/record/recent_messages.h)
  // The run's yt-dlp update check has started (the first video window of the run starts it).
  bool ytdlp_update_started = false;
  bool associations_checked = false;  // the once-a-run torrent handler set-up ran

  // The state slot of every window, empty while the window is closed; made by App().
  std::unique_ptr<WindowSlots> slots;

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
  // With in_intake: the listed download the hand-off is to replace once accepted (0: none).
  std::uint64_t intake_overwrites = 0;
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
  // Where the download quota keeps its state beside the list (none: not kept).
  std::optional<std::filesystem::path> quota_file;
  // What the load did with a list file it could not read (store::LoadedList); the window tells it.
  std::optional<store::ListRecovery> list_recovery;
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
// Rows of `items` from `position` on were moved (rows before them removed in place): find_entry
// takes their places in again at its next call rather than walking the list for each.
void rows_moved_from(const App& app, std::size_t position);
// Rows of `items` from `from` to `to` changed places among themselves: find_entry takes their
// places in again now.
void rows_placed(const App& app, std::size_t from, std::size_t to);
// Whether the row is on its way out of the list (App::rows_leaving).
[[nodiscard]] inline bool leaving_list(const App& app, const ListEntry& entry) {
  return app.rows_leaving && app.rows_leaving->ids.contains(entry.item.id);
}

}  // namespace app
