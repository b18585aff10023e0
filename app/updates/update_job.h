#pragma once
// The download of a release file for this copy: the release's checksum list must carry a valid
// signature by the program's release key, and the file the SHA-256 digest the signed list gives
// for it, before the apply step (on a blocking thread) does anything with it. One task on the
// runtime; the update window reads its progress and result each frame. Dropping the job stops
// its download (an apply step already running finishes, its outcome unread).

#include "app/updates/apply_update.h"
#include "app/updates/update_feed.h"
#include "core/join_handle.h"
#include "tools/self_update/install_kind.h"
#include "tools/update/signature.h"
#include "tools/update/tool_download.h"

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace rt {
class Runtime;
}

namespace updates {

inline constexpr const char* kSumsName = "SHA256SUMS.txt";
inline constexpr const char* kSignatureName = "SHA256SUMS.txt.sig";

// The release file for this kind of copy, only when the release has its signed checksum list.
[[nodiscard]] std::optional<std::string> pick_installer_asset(tools::InstallKind kind, const ReleaseInfo& release);

// What the job shares with the window.
struct JobState {
  tools_update::ToolProgress progress{};
  std::atomic<bool> installing{false};
  std::mutex mutex;
  std::optional<UpdateOutcome> result;
};

struct JobSetup {
  tools::InstallKind kind = tools::InstallKind::BuiltFromSource;
  std::vector<ReleaseAsset> assets;
  std::string file_name;
  tools_update::Verifier verifier{};  // the release key's check
  ApplyPlace place{};
};

class UpdateJob {
 public:
  UpdateJob(std::shared_ptr<JobState> state, rt::JoinHandle<void> task) : state_(std::move(state)), task_(std::move(task)) {}
  ~UpdateJob();
  UpdateJob(const UpdateJob&) = delete;
  UpdateJob& operator=(const UpdateJob&) = delete;

  [[nodiscard]] std::uint64_t done() const { return state_->progress.done.load(); }
  [[nodiscard]] std::uint64_t expected() const { return state_->progress.total.load(); }
  [[nodiscard]] bool installing() const { return state_->installing.load(); }
  // The outcome once the job has ended (taken out), else none.
  [[nodiscard]] std::optional<UpdateOutcome> take_result();

 private:
  std::shared_ptr<JobState> state_;
  rt::JoinHandle<void> task_;
};

// Starts the job; `wake` is called on the job's threads when there is something new to show.
[[nodiscard]] std::unique_ptr<UpdateJob> start_download(rt::Runtime& runtime, std::function<void()> wake, JobSetup setup);

}  // namespace updates
