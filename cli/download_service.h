#pragma once
// What the download commands need of the engine and of the debrid accounts, as interfaces: the
// program main plugs in the engine and its LinkResolver; tests plug in fakes.

#include "core/cancel_token.h"
#include "core/url.h"
#include "engine/download.h"

#include <asio/awaitable.hpp>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <variant>

namespace cli {

// A download that ended with its file complete.
struct FinishedDownload {
  std::filesystem::path path{};
  std::uint64_t size = 0;
};

// One running download as the command line sees it. The owner is the command; the engine's tasks
// keep running until join() has given their result.
class RunningDownload {
 public:
  virtual ~RunningDownload() = default;
  // A copy of the progress record, taken under its lock. Any thread.
  [[nodiscard]] virtual download::DownloadProgress snapshot() = 0;
  // Stops the download, keeping its part and state files; it then ends with Cancelled. Harmless twice.
  virtual void cancel() = 0;
  // Waits for the download's task: the finished file, or its error (Cancelled after cancel()).
  virtual asio::awaitable<download::Result<FinishedDownload>> join() = 0;
  // Completes once the download has reached its final stage, so join() gives its result at once;
  // may be abandoned and called again. A download that leaves it out never completes it: the printer
  // then finds the end on its next pass.
  virtual asio::awaitable<void> ended();
};

class DownloadService {
 public:
  virtual ~DownloadService() = default;
  // Starts a download; failures come out of join().
  [[nodiscard]] virtual std::unique_ptr<RunningDownload> start(download::DownloadRequest request,
                                                              download::DownloadOptions options) = 0;
  // Continues the download of a state file; fails when its folder does not exist or it can't be read.
  [[nodiscard]] virtual download::Result<std::unique_ptr<RunningDownload>> resume(
      const std::filesystem::path& state_file, http::HeaderList headers, download::DownloadOptions options) = 0;
};

// A debrid account that serves an address: its display name and the engine's unlock step.
struct DebridClient {
  std::string name{};
  std::shared_ptr<download::Unlocker> unlocker{};
};
struct NoAccount {};
struct AccountFailure {
  std::string text{};
};
using AccountAnswer = std::variant<NoAccount, DebridClient, AccountFailure>;

// Lets a download's address be served through one of the user's debrid accounts.
class LinkResolver {
 public:
  virtual ~LinkResolver() = default;
  // Never changes the address; `options` give the network path of its own requests.
  virtual asio::awaitable<AccountAnswer> account_for(const url::Url& address,
                                                     const download::DownloadOptions& options) = 0;
};

}  // namespace cli
