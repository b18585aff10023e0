#include "cli/engine_downloads.h"

#include "core/runtime.h"
#include "engine/download.h"

#include <optional>
#include <system_error>

namespace cli {
namespace {

class EngineDownload final : public RunningDownload {
 public:
  EngineDownload(rt::Runtime& runtime, download::DownloadHandle handle)
      : runtime_(runtime), handle_(std::move(handle)) {}

  download::DownloadProgress snapshot() override { return download::snapshot(handle_); }
  void cancel() override { download::cancel(handle_); }

  // Waits for the task's end without taking its outcome: the printer abandons this wait at every
  // tick, which the one-time join must not be.
  asio::awaitable<void> ended() override { co_await download::ended(handle_); }

  asio::awaitable<download::Result<FinishedDownload>> join() override {
    auto outcome = co_await download::join(handle_);
    if (!outcome) co_return std::unexpected(std::move(outcome.error()));
    const std::filesystem::path path = *outcome;
    auto measure = [path] {
      std::error_code ec;
      const auto size = std::filesystem::file_size(path, ec);
      return ec ? std::optional<std::uint64_t>() : std::optional<std::uint64_t>(size);
    };
    auto size = co_await rt::run_blocking(runtime_, std::move(measure));
    if (!size) size = download::snapshot(handle_).downloaded;
    FinishedDownload done;
    done.path = path;
    done.size = *size;
    co_return done;
  }

 private:
  rt::Runtime& runtime_;
  download::DownloadHandle handle_;
};

class EngineDownloads final : public DownloadService {
 public:
  explicit EngineDownloads(rt::Runtime& runtime) : runtime_(runtime) {}

  std::unique_ptr<RunningDownload> start(download::DownloadRequest request, download::DownloadOptions options) override {
    return std::make_unique<EngineDownload>(runtime_,
                                            download::start(runtime_, std::move(request), std::move(options)));
  }

  download::Result<std::unique_ptr<RunningDownload>> resume(const std::filesystem::path& state_file,
                                                            http::HeaderList headers,
                                                            download::DownloadOptions options) override {
    auto handle = download::resume_from_state_file(runtime_, state_file, std::move(headers), std::move(options));
    if (!handle) return std::unexpected(std::move(handle.error()));
    return std::make_unique<EngineDownload>(runtime_, std::move(*handle));
  }

 private:
  rt::Runtime& runtime_;
};

}  // namespace

std::unique_ptr<DownloadService> make_engine_downloads(rt::Runtime& runtime) {
  return std::make_unique<EngineDownloads>(runtime);
}

}  // namespace cli
