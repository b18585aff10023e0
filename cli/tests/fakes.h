#pragma once
// Test doubles for the download commands: a scripted download, a scripted timer, a recording
// service and resolver.

#include "cli/download_service.h"
#include "cli/progress_printer.h"

#include <chrono>
#include <set>
#include <sstream>
#include <vector>

namespace cli::testing {

// Snapshots in order (the last repeats); after cancel() every snapshot shows Stopped.
class FakeDownload final : public RunningDownload {
 public:
  FakeDownload(std::vector<download::DownloadProgress> script, download::Result<FinishedDownload> result)
      : script_(std::move(script)), result_(std::move(result)) {}

  download::DownloadProgress snapshot() override {
    auto p = script_[std::min(next_, script_.size() - 1)];
    ++next_;
    if (cancels > 0) p.stage = download::DownloadStage::Stopped;
    return p;
  }
  void cancel() override { ++cancels; }
  asio::awaitable<download::Result<FinishedDownload>> join() override {
    ++joins;
    if (cancels > 0 && result_) co_return std::unexpected(download::DownloadError(download::DownloadError::Cancelled{}));
    co_return result_;
  }

  int cancels = 0;
  int joins = 0;

 private:
  std::vector<download::DownloadProgress> script_;
  std::size_t next_ = 0;
  download::Result<FinishedDownload> result_;
};

// Every wait but the first moves the clock 500 ms; the passes named in `interrupts` (counted from
// 0) report a Ctrl+C press instead of a tick, without moving the clock.
class FakeTimer final : public PassTimer {
 public:
  explicit FakeTimer(std::set<int> interrupts = {}) : interrupts_(std::move(interrupts)) {}
  asio::awaitable<Wake> next() override {
    const int pass = pass_++;
    if (interrupts_.contains(pass)) co_return Wake::Interrupt;
    if (pass > 0) now_ += std::chrono::milliseconds(500);
    co_return Wake::Tick;
  }
  std::chrono::steady_clock::time_point now() override { return now_; }

 private:
  std::set<int> interrupts_;
  int pass_ = 0;
  std::chrono::steady_clock::time_point now_{};
};

inline download::DownloadProgress progress(std::uint64_t downloaded, std::optional<std::uint64_t> size,
                                           download::DownloadStage stage, int receiving = 0, int idle = 0,
                                           std::size_t segments = 0) {
  download::DownloadProgress p;
  p.downloaded = downloaded;
  p.size = size;
  p.stage = stage;
  for (int i = 0; i < receiving; ++i) p.connections.push_back({download::ConnectionState{download::ConnectionState::Receiving{}}, 0, 0, 0});
  for (int i = 0; i < idle; ++i) p.connections.push_back({download::ConnectionState{download::ConnectionState::Idle{}}, 0, 0, 0});
  p.segments.resize(segments);
  return p;
}

struct CapturedConsole {
  std::ostringstream out;
  std::ostringstream err;
  Console console{out, err};
};

}  // namespace cli::testing
