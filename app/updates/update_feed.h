#pragma once
// Whether a newer release of the program is published: the release feed asked for the latest
// release, its version compared with this program's. A check runs as a task on the runtime and
// writes its answer once into a shared slot, which the UI thread looks at each frame.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace rt {
class Runtime;
}

namespace updates {

struct ReleaseAsset {
  std::string name;
  std::string url;
  bool operator==(const ReleaseAsset&) const = default;
};

struct ReleaseInfo {
  std::string version;  // the tag without its leading "v"s
  std::string date;     // the day of `published_at`, or empty
  std::string notes;    // Markdown, as published
  std::string page;     // the release's web page, or empty
  std::vector<ReleaseAsset> assets;
  bool operator==(const ReleaseInfo&) const = default;
};

struct UpdateCheck {
  enum class Kind : std::uint8_t { checking, failed, up_to_date, available };
  Kind kind = Kind::checking;
  std::string error;   // failed
  ReleaseInfo release{};  // available
  bool operator==(const UpdateCheck&) const = default;
};

struct VersionKey {
  std::vector<std::uint64_t> numbers;
  bool is_release = true;
  bool operator==(const VersionKey&) const = default;
};

// "1.4.0-rc1" → {1, 4, 0}, not a release; pieces that are no number count as 0.
[[nodiscard]] VersionKey parse_version(std::string_view text);
// Whether `release` is newer than `program` (numbers first, then a full release over a pre-release).
[[nodiscard]] bool is_newer(const VersionKey& release, const VersionKey& program);
// The feed's answer read against the program's version: failed, up to date or available.
[[nodiscard]] UpdateCheck read_release(std::string_view body, std::string_view current_version);

// VORQ_UPDATE_FEED when set, else the project's latest-release address.
[[nodiscard]] std::string feed_address();

// Written once by the check, read by the UI thread.
class CheckSlot {
 public:
  [[nodiscard]] UpdateCheck get() const {
    std::lock_guard lock(mutex_);
    return value_;
  }
  void set(UpdateCheck value) {
    std::lock_guard lock(mutex_);
    value_ = std::move(value);
  }

 private:
  mutable std::mutex mutex_;
  UpdateCheck value_{};
};

// Starts a check of the feed on `runtime` and returns its slot at once (checking). `wake` is called
// on the task's thread once the answer is in. Nothing stops a started check; a starter that loses
// interest drops the slot.
[[nodiscard]] std::shared_ptr<CheckSlot> start_check(rt::Runtime& runtime, std::function<void()> wake);

}  // namespace updates
