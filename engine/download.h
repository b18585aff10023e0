#pragma once
// The engine's front door. A caller describes what to download (DownloadRequest) and how
// (DownloadOptions), starts it, and from then on holds a DownloadHandle: it reads copies of the
// progress (snapshot), stops it (cancel), changes its speed limit and awaits its outcome (join).
// What runs the download stays inside the engine.

#include "core/url.h"
#include "engine/download_error.h"
#include "engine/files/hash.h"
#include "engine/files/held_names.h"
#include "engine/files/naming.h"
#include "engine/files/state.h"
#include "engine/http/http_header.h"
#include "engine/http/server.h"
#include "engine/net/adapters.h"
#include "engine/net/dns_config.h"
#include "engine/net/resolve.h"

#include <asio/awaitable.hpp>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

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

class ConnectionBudget;  // engine/transfer/connection_budget.h

struct TargetFolder {
  std::filesystem::path path;  // the engine names the file from the answer and the address
};
struct TargetFile {
  std::filesystem::path path;  // exactly this file
};
using DownloadTarget = std::variant<TargetFolder, TargetFile>;

struct DownloadRequest {
  DownloadTarget target;
  http::HeaderList headers{};  // sent with every request of the download
  url::Url address{};
  // A Folder target's path that the caller has just found free (no file, part file or state file
  // there): when the answer names the file the same, its name is taken without asking the disk
  // again. The part file is still created only where none is (O_EXCL).
  std::optional<std::filesystem::path> found_free;
  // The caller's reservation (naming::reserve_free_name) of the target's path or `found_free`:
  // the run takes it over instead of reserving the path again, so no other download can choose
  // the name between the caller's choice and the part file. Dropped unused for another path.
  std::shared_ptr<naming::NameGuard> claim;
  // Names in the target's folder that the caller holds for its other downloads that have written
  // nothing yet (a failed or waiting row of its list): the search for a free name passes over them
  // as over taken ones.
  HeldNames held_names{};
};

// The proxy choice that every engine client takes.
struct ProxyLogin {
  std::string user;
  std::string password;
  bool operator==(const ProxyLogin&) const = default;
};
struct ProxyNone {
  bool operator==(const ProxyNone&) const = default;
};
struct ProxySystem {
  bool operator==(const ProxySystem&) const = default;
};
struct ProxyManual {
  std::string url;  // with a scheme: http, https, socks4, socks4a, socks5, socks5h
  std::optional<ProxyLogin> login;
  bool http = false;   // http addresses go through it
  bool https = false;  // https addresses go through it
  bool operator==(const ProxyManual&) const = default;
};
struct ProxyPac {
  std::string script;
  bool operator==(const ProxyPac&) const = default;
};
using ProxySetting = std::variant<ProxyNone, ProxySystem, ProxyManual, ProxyPac>;

// What a debrid service's unlock step answers for an address.
struct UnlockInfo {
  url::Url address{};
  std::optional<std::uint64_t> size;
  std::optional<std::string> file_name;
};
// Nothing when the service does not take the address; an error (a debrid Refused) when the service
// refused it, which ends the download.
using Unlocker = std::function<asio::awaitable<Result<std::optional<UnlockInfo>>>(url::Url)>;

inline constexpr const char* kDefaultUserAgent = "Mozilla/5.0 (Windows NT 6.1; Trident/7.0; rv:11.0) like Gecko";

struct DownloadOptions {
  std::optional<std::uint64_t> speed_limit;
  dns::DnsConfig dns{};
  std::string user_agent = kDefaultUserAgent;
  std::vector<dns::PinnedHost> hosts;
  std::optional<std::string> own_user_agent;
  std::optional<verify::Hash> checksum;
  net::AdapterChoice adapter{};
  ProxySetting proxy;  // ProxyNone
  std::chrono::milliseconds connect_timeout{30'000};
  std::chrono::milliseconds read_timeout{30'000};
  std::chrono::milliseconds retry_delay{1'000};
  std::chrono::milliseconds segment_retry_delay{2'000};
  // How long after the connections start the state file is first written, at most the save
  // interval (`segment_retry_delay`). 0: at once for a download that resumes with bytes already
  // claimed; a new download's first one comes at the interval, as one written before any byte came
  // would claim none: a run cut off before then starts over in its part file either way, and a
  // small file that ends sooner never has one. Sooner than the interval claims the first bytes
  // sooner (the command line's choice).
  std::chrono::milliseconds first_state_save{0};
  std::uint64_t min_split = 0x3000;
  std::shared_ptr<Unlocker> unlocker;
  std::shared_ptr<limiter::Limiter> global_limiter;
  std::shared_ptr<hosts::HostsTable> hosts_table;  // learned per-host connection limits
  // The connections this download shares with the others; none: it opens what it needs.
  std::shared_ptr<ConnectionBudget> connection_budget;
  std::shared_ptr<const std::string> post_body;
  std::shared_ptr<std::function<void(const std::filesystem::path&)>> part_file_hook{};
  // Called once the download's final stage is published (on the engine's threads): an owner that
  // polls its downloads learns without waiting for its next poll that one has ended.
  std::shared_ptr<std::function<void()>> on_end{};
  std::uint32_t connections = 8;
  std::uint32_t max_retries = 5;
  bool split_slow_connections = true;
  bool ignore_last_modified = false;
  bool keep_server_time = false;
  bool ftp_passive = true;
};

[[nodiscard]] DownloadOptions default_options();

enum class ResumeCapability : std::uint8_t { No = 0, Yes = 1, Unknown = 2 };

enum class DownloadStage : std::uint8_t { Starting, Downloading, Verifying, Finishing, Complete, Failed, Stopped };
[[nodiscard]] constexpr bool is_final(DownloadStage s) { return s >= DownloadStage::Complete; }

struct ConnectionState {
  struct Connecting {};
  struct Receiving {};
  struct Retrying {
    DownloadError error;
  };
  struct Idle {};
  struct Failed {
    DownloadError error;
  };
  struct Limited {
    std::uint32_t count = 0;
    std::string host;
  };
  std::variant<Connecting, Receiving, Retrying, Idle, Failed, Limited> value;  // Connecting
};
// "Connecting...", "Receiving data...", "Retrying: {error}", "", "Error: {error}",
// "{host} allows {n} connection(s)".
[[nodiscard]] std::string connection_state_text(const ConnectionState& state);

struct ConnectionInfo {
  ConnectionState state;
  std::uint64_t received = 0;
  std::uint64_t speed = 0;  // bytes per second; 0 after a reconnect
  std::uint32_t number = 0;
};

struct DownloadMessage {
  std::string text;
  std::uint64_t seq = 0;
  std::chrono::system_clock::time_point time{};
};

inline constexpr std::size_t kMaxMessages = 50;

struct DownloadProgress {
  std::optional<std::uint64_t> size;
  url::Url address{};
  std::vector<state::SavedSegment> segments;
  std::vector<ConnectionInfo> connections;
  std::vector<DownloadMessage> messages;
  std::optional<std::filesystem::path> path;
  std::optional<std::string> error_text;
  std::optional<server::ServerSnapshot> server;
  std::optional<DownloadError> error;
  std::uint64_t downloaded = 0;
  ResumeCapability resumable = ResumeCapability::Unknown;
  DownloadStage stage = DownloadStage::Starting;
};

class Download;     // the running download, inside the engine
struct KeptAnswer;  // engine/probe.h

// A started download. Copies name the same download; dropping every copy does not stop it (cancel
// does). The outcome is taken once, by one join.
struct DownloadHandle {
  std::shared_ptr<Download> download;
};

// Spawns a new download on the runtime. Any thread.
[[nodiscard]] DownloadHandle start(rt::Runtime& runtime, DownloadRequest request, DownloadOptions options);
// The same with the file-information probe's kept answer (made on this runtime): the first
// connection reads on from it when it was asked for the request's address less than 900 s ago;
// otherwise it is dropped and the first request is sent as usual.
[[nodiscard]] DownloadHandle start(rt::Runtime& runtime, DownloadRequest request, DownloadOptions options,
                                   std::optional<KeptAnswer> kept);

// Loads the state file and spawns its resume. DestinationUnavailable when the file's folder is
// gone, BadState with the loader's text when it does not read. Blocking (reads the file).
[[nodiscard]] Result<DownloadHandle> resume_from_state_file(rt::Runtime& runtime,
                                                            const std::filesystem::path& state_path,
                                                            http::HeaderList headers, DownloadOptions options);

// A copy of the download's progress: the live segment table and byte count while it runs, the
// server's current snapshot, the connection table and the messages. Any thread.
[[nodiscard]] DownloadProgress snapshot(const DownloadHandle& handle);
// The same as last published, shared instead of copied: the engine never changes a published
// progress, so holders may keep it as long as they like. Its `server` is empty; the server's current
// snapshot comes beside it. Any thread.
struct SharedProgress {
  std::shared_ptr<const DownloadProgress> progress;
  std::optional<server::ServerSnapshot> server;
};
[[nodiscard]] SharedProgress shared_snapshot(const DownloadHandle& handle);
// How many times the download's progress has changed so far: a snapshot taken after this count was
// read shows every change up to it, and one taken at the same count later shows the same progress
// (the server's record aside, which comes along with the next change). Any thread.
[[nodiscard]] std::uint64_t publications(const DownloadHandle& handle);

// Stops the download at its next wait; it ends with Cancelled and keeps its part and state files.
void cancel(const DownloadHandle& handle);
// None or 0: no limit. Takes effect at the next byte count. Any thread.
void set_speed_limit(const DownloadHandle& handle, std::optional<std::uint64_t> bytes_per_second);
[[nodiscard]] std::optional<std::uint64_t> speed_limit(const DownloadHandle& handle);

// The outcome: the final path or the error. An aborted task gives Cancelled; a task that failed
// unexpectedly throws std::runtime_error with its text. Once per download.
asio::awaitable<Result<std::filesystem::path>> join(const DownloadHandle& handle);
// The same from a thread outside the runtime (main, tests).
Result<std::filesystem::path> join_blocking(const DownloadHandle& handle);
// Returns once the download's task has ended, leaving the outcome to join. May be abandoned (a
// cancelled wait leaves nothing behind) and awaited any number of times.
asio::awaitable<void> ended(const DownloadHandle& handle);

}  // namespace download
