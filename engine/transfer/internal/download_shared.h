#pragma once
// The record a running download's tasks share: the segment planner while the workers run, the
// speed limiter, the progress the caller's snapshots copy, and the counters supervision and the
// state saver read. Only the engine sees it; callers hold a download::DownloadHandle. The
// updaters below each take one short lock for their own step and never two at once.

#include "core/cancel_token.h"
#include "core/join_handle.h"
#include "core/url.h"
#include "engine/download.h"
#include "engine/download_error.h"
#include "engine/http/server.h"
#include "engine/transfer/limiter.h"
#include "engine/transfer/planner.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace download {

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
                          ResumeCapability resumable);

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

// The hidden object behind a DownloadHandle: the shared record, the download's stop token and its task.
class Download {
 public:
  explicit Download(url::Url address) : shared(std::make_shared<DownloadShared>(std::move(address))) {}

  std::shared_ptr<DownloadShared> shared;
  rt::CancelToken token{};
  rt::JoinHandle<Result<std::filesystem::path>> task{};
};

}  // namespace download
