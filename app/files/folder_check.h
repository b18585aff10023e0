#pragma once
// Whether a typed folder exists, asked without blocking a frame for long: the file system is asked
// on a worker thread named "asked" (a folder on an unreachable share may take seconds), the frame
// waits for the answer at most a given time, and the worker asks for a repaint when its answer
// changed what was known. One check per application record, shared with its worker.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace launch {

enum class FolderAnswer : std::uint8_t { No = 0, Yes = 1, NotKnownYet = 2 };

struct FolderCheck {
  // Asks the file system whether the path is an existing folder; blocking. Tests give their own.
  using Probe = std::function<bool(const std::filesystem::path&)>;
  FolderCheck();
  explicit FolderCheck(Probe probe);

  const Probe probe;
  std::mutex mutex;
  std::condition_variable answered;
  // The last answer: the path and flag it was asked for, whether it is a folder, and when.
  std::optional<std::filesystem::path> path;
  bool flag = false;
  bool answer = false;
  std::chrono::steady_clock::time_point answered_at{};
  bool busy = false;  // a worker is asking
};

// The stored answer when it was asked for this path and flag within `max_age`. Otherwise a worker
// is started (unless one is still asking about something else) and the caller waits up to
// `longest_wait` for an answer to this very question: NotKnownYet when none came. `repaint` (may
// be empty) is called by the worker when its answer differs from the stored one. UI thread.
[[nodiscard]] FolderAnswer folder_exists_check(const std::shared_ptr<FolderCheck>& check, const std::filesystem::path& path,
                                               bool flag, std::function<void()> repaint,
                                               std::chrono::milliseconds max_age,
                                               std::chrono::milliseconds longest_wait);

// The worker's body: asks the probe without holding the lock, then stores and announces the answer.
void folder_check_worker(std::shared_ptr<FolderCheck> check, std::filesystem::path path, bool flag,
                         std::function<void()> repaint);

}  // namespace launch
