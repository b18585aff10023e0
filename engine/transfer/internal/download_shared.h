#pragma once
// The record of one running download: the segment planner while the workers run, the speed
// limiter, the progress, and the counters supervision and the state saver read. One strand owns
// it (`owner`): every task of the download runs there, so its fields are read and changed without
// locks. Callers on other threads see only the copy the owner publishes (snapshot). Only the
// engine sees the record; callers hold a download::DownloadHandle.

#include "core/cancel_token.h"
#include "core/join_handle.h"
#include "core/url.h"
#include "engine/download.h"
#include "engine/download_error.h"
#include "engine/http/server.h"
#include "engine/transfer/connection_budget.h"
#include "engine/transfer/limiter.h"
#include "engine/transfer/planner.h"

#include <asio/any_io_executor.hpp>
#include <asio/steady_timer.hpp>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace download {

struct DownloadShared : std::enable_shared_from_this<DownloadShared> {
  explicit DownloadShared(url::Url address, asio::any_io_executor owner = {});

  asio::any_io_executor owner;  // the strand every task of the download runs on

  // The owner's alone.
  std::optional<planner::Planner> planner;  // while the segment workers run
  DownloadProgress progress;
  std::uint64_t in_flight = 0;  // accepted bytes not yet written
  asio::any_io_executor write_lane;  // the blocking pool's lane for the part file's writes
  // The download's share of the connection budget, from its first connection until its data is in.
  ConnectionBudget::Turn turn;

  limiter::Limiter limiter;  // also set by callers (speed limits); locks for itself
  std::atomic<bool> saving{false};  // raised by the state writer's job on the blocking pool

  // Set once, by the transfer; the transport updates the server record from its own threads.
  void set_server(std::shared_ptr<server::ServerState> s);
  [[nodiscard]] std::shared_ptr<server::ServerState> server() const;

  // Copies the progress, with the planner's segment table and count when it exists, for
  // snapshots. publish() at once; publish_soon() at most every 50 ms (byte counts): a change it
  // leaves for later is published once the 50 ms are over, even when nothing changes after it.
  void publish();
  void publish_soon();
  [[nodiscard]] DownloadProgress published() const;
  // The published copy itself, never changed once published. Any thread.
  [[nodiscard]] std::shared_ptr<const DownloadProgress> published_shared() const;
  // How many times the progress was published so far. Any thread.
  [[nodiscard]] std::uint64_t publications() const { return publications_.load(std::memory_order_acquire); }

 private:
  mutable std::mutex server_lock_;
  std::shared_ptr<server::ServerState> server_;
  mutable std::mutex published_lock_;  // held only to copy the published progress in or out
  std::shared_ptr<DownloadProgress> published_;  // handed out as const only
  // The copy published before `published_`, kept to be written over by a later publication once
  // no reader holds it any more. The owner's alone: readers are never handed it again.
  std::shared_ptr<DownloadProgress> spare_;
  void fill(DownloadProgress& copy) const;
  std::atomic<std::uint64_t> publications_{0};
  std::chrono::steady_clock::time_point published_at_{};
  // A change publish_soon left unpublished, and the owner's timer that publishes it when due (only
  // for a record owned through a shared pointer and with an owner strand).
  bool owed_ = false;
  bool owed_armed_ = false;
  std::optional<asio::steady_timer> owed_timer_;
  void publish_when_due();
};

// The copy the owner last published, with the server's current snapshot. Any thread.
[[nodiscard]] DownloadProgress snapshot(DownloadShared& shared);

void push_message(DownloadShared& shared, std::string text);
// The message added without a publication of its own: for a change that another one follows at
// once, which shows both.
void add_message_unpublished(DownloadShared& shared, std::string text);
void set_stage(DownloadShared& shared, DownloadStage stage);
// Sets Downloading, the path, the size and the resume capability in one step.
void publish_probe_result(DownloadShared& shared, const std::string& path, std::optional<std::uint64_t> size,
                          ResumeCapability resumable);
// The same without the publication, for a caller that publishes more with it.
void set_probe_result(DownloadShared& shared, const std::string& path, std::optional<std::uint64_t> size,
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
// The single stream (connection 0) wrote `written` bytes in all.
void set_downloaded(DownloadShared& shared, std::uint64_t written);

// The end of a download's task: one message and the final stage (and the error on failure).
void record_outcome(DownloadShared& shared, const Result<std::filesystem::path>& outcome);

// The hidden object behind a DownloadHandle: the shared record, the download's stop token and its task.
class Download {
 public:
  Download(url::Url address, asio::any_io_executor owner)
      : shared(std::make_shared<DownloadShared>(std::move(address), std::move(owner))) {}

  std::shared_ptr<DownloadShared> shared;
  rt::CancelToken token{};
  rt::JoinHandle<Result<std::filesystem::path>> task{};
};

}  // namespace download
