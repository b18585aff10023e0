#pragma once
// The engine's public face: what to download (DownloadRequest), how (DownloadOptions), and the
// record a running download shares with its caller (DownloadShared). Callers only ever read
// snapshots (download::snapshot); the download's tasks keep the record current through the
// updaters below, each taking one short lock for its own step and never two at once.

#include "core/url.h"
#include "engine/net/adapters.h"
#include "engine/net/dns_config.h"
#include "engine/download_error.h"
#include "engine/files/hash.h"
#include "engine/http/http_header.h"
#include "engine/transfer/limiter.h"
#include "engine/transfer/planner.h"
#include "engine/net/resolve.h"
#include "engine/http/server.h"
#include "engine/files/state.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace hosts {
class HostsTable;
}

namespace download {

struct TargetFolder {
  std::filesystem::path path;  // the engine names the file from the answer and the address
};
struct TargetFile {
  std::filesystem::path path;  // exactly this file
};
using DownloadTarget = std::variant<TargetFolder, TargetFile>;

struct DownloadRequest {
  DownloadTarget target{};
  http::HeaderList headers{};  // sent with every request of the download
  url::Url address{};
};

// The proxy choice that every engine client takes.
struct ProxyLogin {
  std::string user{};
  std::string password{};
  bool operator==(const ProxyLogin&) const = default;
};
struct ProxyNone {
  bool operator==(const ProxyNone&) const = default;
};
struct ProxySystem {
  bool operator==(const ProxySystem&) const = default;
};
struct ProxyManual {
  std::string url{};  // with a scheme: http, https, socks4, socks4a, socks5, socks5h
  std::optional<ProxyLogin> login{};
  bool http = false;   // http addresses go through it
  bool https = false;  // https addresses go through it
  bool operator==(const ProxyManual&) const = default;
};
struct ProxyPac {
  std::string script{};
  bool operator==(const ProxyPac&) const = default;
};
using ProxySetting = std::variant<ProxyNone, ProxySystem, ProxyManual, ProxyPac>;

// What a debrid service's unlock step answers for an address.
struct UnlockInfo {
  url::Url address{};
  std::optional<std::uint64_t> size{};
  std::optional<std::string> file_name{};
};
using Unlocker = std::function<asio::awaitable<std::optional<UnlockInfo>>(url::Url)>;

// The largest number of connections that received data at once, per host.
class HostStats {
 public:
  void record(const std::string& host, std::size_t active);
  [[nodiscard]] std::optional<std::size_t> best(const std::string& host) const;

 private:
  mutable std::mutex mu_;
  std::vector<std::pair<std::string, std::size_t>> best_;
};

inline constexpr const char* kDefaultUserAgent = "Mozilla/5.0 (Windows NT 6.1; Trident/7.0; rv:11.0) like Gecko";

struct DownloadOptions {
  std::optional<std::uint64_t> speed_limit{};
  dns::DnsConfig dns{};
  std::string user_agent = kDefaultUserAgent;
  std::vector<dns::PinnedHost> hosts{};
  std::vector<std::string> local_names{};
  std::optional<std::string> own_user_agent{};
  std::optional<verify::Hash> checksum{};
  net::AdapterChoice adapter{};
  ProxySetting proxy = ProxyNone{};
  std::chrono::milliseconds connect_timeout{30'000};
  std::chrono::milliseconds read_timeout{30'000};
  std::chrono::milliseconds retry_delay{1'000};
  std::chrono::milliseconds segment_retry_delay{2'000};
  std::shared_ptr<void> io_hook{};  // never set by this program's callers
  std::uint32_t io_hook_tag = 0;
  std::uint64_t min_split = 0x3000;
  std::uint64_t reserved_count = 64;
  std::shared_ptr<Unlocker> unlocker{};
  std::shared_ptr<limiter::Limiter> global_limiter{};
  std::shared_ptr<HostStats> host_stats{};
  std::shared_ptr<hosts::HostsTable> hosts_table{};  // learned per-host connection limits
  std::shared_ptr<const std::string> post_body{};
  std::shared_ptr<std::function<void(const std::filesystem::path&)>> part_file_hook{};
  std::uint32_t connections = 8;
  std::uint32_t max_retries = 5;
  bool split_slow_connections = true;
  bool ignore_last_modified = false;
  bool keep_server_time = false;
  bool ftp_passive = true;
};

[[nodiscard]] DownloadOptions default_options();

// The wait before retry n (counted from 1): none before the first, then base × 2^min(n − 2, 10),
// at most 30 s; a server's Retry-After wait instead when given, at most 300 s.
[[nodiscard]] std::chrono::milliseconds retry_wait(std::chrono::milliseconds base, std::uint32_t retry,
                                                   std::optional<std::chrono::milliseconds> server_wait);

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
    std::string host{};
  };
  std::variant<Connecting, Receiving, Retrying, Idle, Failed, Limited> value = Connecting{};
};
// "Connecting...", "Receiving data...", "Retrying: {error}", "", "Error: {error}",
// "{host} allows {n} connection(s)".
[[nodiscard]] std::string connection_state_text(const ConnectionState& state);

struct ConnectionInfo {
  ConnectionState state{};
  std::uint64_t received = 0;
  std::uint64_t speed = 0;  // bytes per second; 0 after a reconnect
  std::uint32_t number = 0;
};

struct DownloadMessage {
  std::string text{};
  std::uint64_t seq = 0;
  std::chrono::system_clock::time_point time{};
};

inline constexpr std::size_t kMaxMessages = 50;

struct DownloadProgress {
  std::optional<std::uint64_t> size{};
  url::Url address{};
  std::vector<state::SavedSegment> segments{};
  std::vector<ConnectionInfo> connections{};
  std::vector<DownloadMessage> messages{};
  std::optional<std::filesystem::path> path{};
  std::optional<std::string> error_text{};
  std::optional<server::ServerSnapshot> server{};
  std::optional<DownloadError> error{};
  std::uint64_t downloaded = 0;
  ResumeCapability resumable = ResumeCapability::Unknown;
  DownloadStage stage = DownloadStage::Starting;
};

struct DownloadShared {
  explicit DownloadShared(url::Url address);

  std::mutex planner_lock;
  std::optional<planner::Planner> planner;  // while the segment workers run

  // Set once, by the transfer; read without the planner or progress lock.
  void set_server(std::shared_ptr<server::ServerState> s);
  [[nodiscard]] std::shared_ptr<server::ServerState> server() const;

  limiter::Limiter limiter;

  std::mutex progress_lock;
  DownloadProgress progress;

  std::atomic<std::uint64_t> best_connection_speed{0};
  std::atomic<std::uint64_t> in_flight{0};
  std::atomic<bool> saving{false};

 private:
  mutable std::mutex server_lock_;
  std::shared_ptr<server::ServerState> server_;
};

// A copy of the progress with the live segment table and count when the planner exists, and the
// server's current snapshot. Takes the two locks one after the other, never together.
[[nodiscard]] DownloadProgress snapshot(DownloadShared& shared);

void push_message(DownloadShared& shared, std::string text);
void set_stage(DownloadShared& shared, DownloadStage stage);
// Sets Downloading, the path, the size and the resume capability in one step.
void publish_probe_result(DownloadShared& shared, const std::string& path, std::optional<std::uint64_t> size,
                          bool ranges);

// Connection table setters: a number not seen yet appends a Connecting entry with zero counters.
void set_connection_connecting(DownloadShared& shared, std::uint32_t number);
void set_connection_reconnecting(DownloadShared& shared, std::uint32_t number);
void set_connection_receiving(DownloadShared& shared, std::uint32_t number);
void set_connection_idle(DownloadShared& shared, std::uint32_t number);
void set_connection_retrying(DownloadShared& shared, std::uint32_t number, const DownloadError& error);
void set_connection_failed(DownloadShared& shared, std::uint32_t number, const DownloadError& error);
void set_connection_limited(DownloadShared& shared, std::uint32_t number, std::uint32_t count, std::string host);
void add_connection_bytes(DownloadShared& shared, std::uint32_t number, std::uint64_t bytes);
void set_connection_speed(DownloadShared& shared, std::uint32_t number, std::uint64_t speed);
[[nodiscard]] std::uint64_t connection_bytes(DownloadShared& shared, std::uint32_t number);
void touch_connection(DownloadShared& shared, std::uint32_t number);

// Sets the resume capability only on the first call for a download (`settled` is the task's byte).
void settle_resumable(DownloadShared& shared, std::atomic<std::uint8_t>& settled, ResumeCapability value);

// The end of a download's task: one message and the final stage (and the error on failure).
void record_outcome(DownloadShared& shared, const Result<std::filesystem::path>& outcome);

}  // namespace download
