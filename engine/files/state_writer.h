#pragma once
// Keeps a running download's state file `<target>.vorq.json` in step with its progress. Each call
// decides whether a write is due (slow writes space the saves out; progress is saved every 30 s or
// every sixteenth of the file) and writes on the runtime's blocking pool. A write that moves the
// segment cursors flushes the part file first, so the state file never claims data that is not
// on the disk; changed validators or a changed address are written at once, with the old cursors.

#include "core/url.h"
#include "engine/transfer/answer_checks.h"
#include "engine/download.h"
#include "engine/files/part_file.h"
#include "engine/files/state.h"

#include <asio/awaitable.hpp>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>

namespace rt {
class Runtime;
}

namespace download {

struct DownloadShared;  // engine/transfer/internal/download_shared.h

using SaveClock = std::chrono::steady_clock;

inline constexpr std::uint32_t kWriteTimeFactor = 9;
inline constexpr std::chrono::seconds kLongestSpacing{60};
inline constexpr std::chrono::seconds kSaveAtLeastEvery{30};

struct LastSave {
  std::uint64_t bytes = 0;          // done bytes at the last save
  SaveClock::time_point at{};       // when it ended
  SaveClock::duration took{};       // how long its write took; 0 when it found nothing to write
};

// Kept by the driver for the whole transfer and handed to every call.
struct SaveRecord {
  std::filesystem::path state_path{};
  state::ResumeState saved{};  // as the state file holds it; before the first write, the driver's record
  LastSave last{};             // start it as {0, now, 0}
  bool force = false;          // set for the saves before and after the transfer
};

// What the state writer reads of the download's current request.
struct RequestNow {
  url::Url address{};
  bool sends_body = false;
};

// The download the records belong to; every reference outlives the call.
struct SaveContext {
  rt::Runtime* runtime = nullptr;
  const DownloadOptions* options = nullptr;
  PartFileRef part{};                // the write job holds a reference while it runs
  DownloadShared* shared = nullptr;  // its planner gives the segments; `saving` is raised while flushing
  ValidatorCell* validators = nullptr;
  std::function<RequestNow()> current_request{};
  std::uint64_t size = 0;
  std::function<SaveClock::time_point()> clock{};  // empty: the steady clock
};

// A sixteenth of the size, between 1 MiB and 64 MiB.
[[nodiscard]] std::uint64_t progress_step(std::uint64_t size);
// 9 × the last write's time, at most 60 s.
[[nodiscard]] SaveClock::duration save_spacing(SaveClock::duration took);
// Unforced: not within the spacing of the last save; then 30 s since it, or a progress step more.
[[nodiscard]] bool save_is_due(const LastSave& last, std::uint64_t done, std::uint64_t size, SaveClock::time_point now);

// Saves the state file when due (always when `record.force`): unchanged segments and metadata with
// the file present only note the time; otherwise the part file is flushed and the whole record
// written. Not due, but validators, final address or final_get changed: the record is rewritten
// with the last saved cursors, without a flush. Failure: the error of disk::error_from_io, with
// `record` as it was. A write job that throws ends the program ("state writer panicked"). Call
// from the driver's task, one call at a time; the only wait is the blocking write job.
asio::awaitable<Result<void>> save_resume_state(SaveRecord& record, const SaveContext& context);

}  // namespace download
