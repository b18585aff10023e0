#pragma once
// Looking the grabber's links up online: which links to check now (at most 8 at once, 4 per host),
// how a probe's outcome becomes a link's status, and how results travel back through a slot.

#include <asio/awaitable.hpp>

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "feeds/grabber/grabber_state.h"

namespace rt {
class Runtime;
}
namespace download {
class DownloadError;
struct DownloadOptions;
}  // namespace download

namespace grabber {

inline constexpr std::size_t kMaxChecks = 8;
inline constexpr std::size_t kMaxChecksPerHost = 4;

struct CheckJob {
  std::size_t link = 0;
  url::Url address{};
  LinkRecord record{};
};

// A check that reached the file.
struct CheckFound {
  std::optional<std::uint64_t> size{};
  std::string file_name{};
  bool operator==(const CheckFound&) const = default;
};

struct CheckResult {
  using Found = CheckFound;
  std::variant<Found, LinkStatus> value{};  // LinkStatus: Offline, NeedsLogin, Busy or Failed
  bool operator==(const CheckResult&) const = default;
};

// One check's result, stored by its task and taken by the UI thread. Any thread.
class ResultSlot {
 public:
  void store(CheckResult result);
  [[nodiscard]] std::optional<CheckResult> take();

 private:
  std::mutex mu_;
  std::optional<CheckResult> value_;
};

// The links to check now: unchecked links not in the download list, in link order, while fewer
// than kMaxChecks run and fewer than kMaxChecksPerHost run or start for the link's host.
[[nodiscard]] std::vector<CheckJob> next_checks(const GrabberState& state);
// The link's status becomes Checking and it holds the slot; an index out of range only drops it.
void start_check(GrabberState& state, std::size_t link, std::shared_ptr<ResultSlot> slot);
// Takes every stored result: Offline also unchecks the link; a found name that differs renames it
// and refreshes its package. True while any link is still checking (draw again in 250 ms).
bool apply_check_results(GrabberState& state);

// What a failed probe means for the link: 401/403 NeedsLogin, 404/410 Offline with the code,
// 429/503 and throttling Busy, anything else Failed with the error's text.
[[nodiscard]] LinkStatus status_of_failure(const download::DownloadError& error);

// The check task: the engine's file-information probe for the job's address with the record's
// referer, cookie and user agent; the outcome goes into the slot. Runs on a task of `runtime`.
asio::awaitable<void> run_check(rt::Runtime& runtime, download::DownloadOptions options, CheckJob job,
                                std::shared_ptr<ResultSlot> slot);

}  // namespace grabber
