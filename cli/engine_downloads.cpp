#include "cli/engine_downloads.h"

#include "core/runtime.h"
#include "engine/download.h"

namespace cli {
namespace {

class EngineDownload final : public RunningDownload {
 public:
  explicit EngineDownload(download::DownloadHandle handle) : handle_(std::move(handle)) {}

  download::DownloadProgress snapshot() override { return download::snapshot(handle_); }
  void cancel() override { download::cancel(handle_); }

  // Waits for the task's end without taking its outcome: the printer abandons this wait at every
  // tick, which the one-time join must not be.
  asio::awaitable<void> ended() override { co_await download::ended(handle_); }

  asio::awaitable<download::Result<FinishedDownload>> join() override {
    auto outcome = co_await download::join(handle_);
    if (!outcome) co_return std::unexpected(std::move(outcome.error()));
    // The engine gave the finished file its length (the known size, else every byte received):
    // no trip to the disk to ask it again.
    const download::DownloadProgress progress = download::snapshot(handle_);
    FinishedDownload done;
    done.path = *outcome;
    done.size = progress.size.value_or(progress.downloaded);
    co_return done;
  }

 private:
  download::DownloadHandle handle_;
};

class EngineDownloads final : public DownloadService {
 public:
  explicit EngineDownloads(rt::Runtime& runtime) : runtime_(runtime) {}

  std::unique_ptr<RunningDownload> start(download::DownloadRequest request, download::DownloadOptions options) override {
    auto handle = download::start(runtime_, std::move(request), std::move(options));
    return std::make_unique<EngineDownload>(std::move(handle));
  }

  download::Result<std::unique_ptr<RunningDownload>> resume(const std::filesystem::path& state_file,
                                                            http::HeaderList headers,
                                                            download::DownloadOptions options) override {
    auto handle = download::resume_from_state_file(runtime_, state_file, std::move(headers), std::move(options));
    if (!handle) return std::unexpected(std::move(handle.error()));
    return std::make_unique<EngineDownload>(std::move(*handle));
  }

 private:
  rt::Runtime& runtime_;
};

}  // namespace

std::unique_ptr<DownloadService> make_engine_downloads(rt::Runtime& runtime) {
  return std::make_unique<EngineDownloads>(runtime);
}

}  // namespace cli
