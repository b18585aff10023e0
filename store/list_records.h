#pragma once
// The records of the download list file `downloads.json`: one `ListFile` holding the downloads
// (`Item` with its parts), the column layout, the settings and the queues with their schedules.
// Plain values; the list's owner changes them on the UI thread and hands copies to the saver.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "settings/settings.h"
#include "core/url.h"
#include "engine/files/hash.h"
#include "store/failure_json.h"

namespace store {

using settings::Category;

// Written as "Queued", "Downloading", "Stopped", "Complete", "Error".
enum class DownloadStatus : std::uint8_t { queued, downloading, stopped, complete, error };
// Written as "ShutDown", "Sleep", "Hibernate".
enum class PowerAction : std::uint8_t { shut_down, sleep, hibernate };

// A tracker of the torrent that is never contacted: its address and why ("local": on this computer
// or the local network; "scheme": no http, https or udp address; "udp-proxy": udp while the
// session goes through a proxy).
struct LeftOutTracker {
  std::string address;
  std::string why;
  bool operator==(const LeftOutTracker&) const = default;
};

struct TorrentSpec {
  std::string hash;  // info-hash text
  std::optional<std::vector<std::uint64_t>> files;  // numbers of the chosen files; none: all
  std::filesystem::path folder;
  std::uint64_t uploaded = 0;
  std::uint64_t seeded_secs = 0;
  std::optional<std::uint64_t> upload_limit;
  bool in_order = false;
  bool ends_first = true;
  std::vector<LeftOutTracker> left_out;
  bool operator==(const TorrentSpec&) const = default;
};

struct VideoSpec {
  std::string selector;  // the format selector handed to yt-dlp
  settings::Subs subs{};
  bool operator==(const VideoSpec&) const = default;
};

struct GallerySpec {
  std::optional<std::uint64_t> limit;
  bool operator==(const GallerySpec&) const = default;
};

// The debrid part of a download sent through one of the user's debrid accounts.
struct RemoteSpec {
  std::uint64_t account = 0;  // DebridAccount id
  std::optional<std::string> transfer;  // the service's transfer id, once known
  std::filesystem::path folder;
  bool operator==(const RemoteSpec&) const = default;
};

// Membership of a multi-file package (archive extraction). The archive password that may travel
// with it in memory is never stored.
struct PackageTag {
  std::uint64_t id = 0;
  std::string name;
  bool extract = false;
  bool delete_after = false;
  std::optional<std::string> password;  // in memory only
  bool operator==(const PackageTag&) const = default;
};

// What was learned about the server. `ip` holds an IPv4 or IPv6 address text.
struct ServerInfo {
  std::optional<std::string> ip;
  std::optional<std::uint32_t> rtt_ms;
  bool proxied = false;
  std::optional<std::string> cdn;
  bool operator==(const ServerInfo&) const = default;
};

struct LogEntry {
  std::int64_t time = 0;  // seconds since 1970
  std::string text;
  bool operator==(const LogEntry&) const = default;
};

inline constexpr std::size_t kLogCap = 50;

struct Item {
  std::uint64_t id = 0;
  url::Url url{};
  std::string file_name;
  std::filesystem::path dest;
  std::optional<std::uint64_t> size;
  std::uint64_t downloaded = 0;
  DownloadStatus status = DownloadStatus::queued;
  Category category = settings::BuiltinCategory::general;
  std::string description;
  std::optional<std::string> last_try;  // local "%b %d %H:%M:%S %Y"
  std::optional<std::string> error;  // the failure's text in the UI language it failed in
  // The failure's kind and values, worded again whenever it is shown; none for a failure known
  // only by its text (an older list's, a tool's).
  std::optional<StoredFailure> failure;
  std::optional<bool> resumable;
  std::optional<verify::Hash> checksum;
  std::optional<std::string> added;  // local "%b %d %H:%M:%S %Y"
  std::optional<std::uint64_t> own_limit;  // bytes per second
  std::optional<VideoSpec> video;
  std::optional<TorrentSpec> torrent;
  std::optional<GallerySpec> gallery;
  std::vector<LogEntry> log;  // oldest first, at most kLogCap
  bool name_from_url = false;
  std::optional<PackageTag> package;
  std::optional<ServerInfo> server;
  bool direct = false;
  std::optional<RemoteSpec> remote;
  // The finished file a redownload replaces once it completes; until then the new download writes
  // beside it. Kept through a restart.
  std::optional<std::filesystem::path> replaces;
  bool operator==(const Item&) const = default;
};

struct ClockTime {  // [hour, minute, second]
  std::uint8_t hour = 0, minute = 0, second = 0;
  bool operator==(const ClockTime&) const = default;
};
struct Day {  // [year, month, day]
  std::int32_t year = 0;
  std::uint32_t month = 0, day = 0;
  bool operator==(const Day&) const = default;
};

struct Schedule {
  bool start_on_startup = false;
  std::optional<ClockTime> start_at;
  std::array<bool, 7> days{true, true, true, true, true, true, true};  // 0 Sunday … 6 Saturday
  std::optional<ClockTime> stop_at;
  std::optional<std::uint32_t> retries;  // none: no limit
  std::optional<Day> once;               // none: periodic
  std::optional<std::string> open_when_done;
  bool hang_up = false;
  bool exit_when_done = false;
  std::optional<PowerAction> turn_off;
  bool force_close = false;
  bool wake = false;
  bool operator==(const Schedule&) const = default;
};

// The two queues a new list starts with keep these English names in the list and are shown
// translated; every other queue's name is the user's, shown as written.
[[nodiscard]] inline bool is_starting_queue_name(std::string_view name) {
  return name == "Main download queue" || name == "Synchronization queue";
}

struct Queue {
  std::string name;
  std::uint32_t files_at_once = 4;  // 0 behaves as 1
  std::vector<std::uint64_t> items;  // item ids in queue order
  bool sync = false;
  Schedule schedule{};
  bool operator==(const Queue&) const = default;
};

struct Layout {
  std::vector<std::uint64_t> order;
  std::vector<float> widths;
  std::vector<bool> visible;
  std::optional<std::pair<std::uint64_t, bool>> sort;
  bool operator==(const Layout&) const = default;
};

inline constexpr std::uint32_t kListVersion = 3;

struct ListFile {
  std::uint32_t version = 0;  // as read; written as kListVersion
  std::uint64_t next_id = 1;
  std::vector<Item> items;
  std::optional<Layout> columns;
  settings::Settings settings{};
  std::vector<Queue> queues;
  bool operator==(const ListFile&) const = default;
};

}  // namespace store
