#include "engine/files/state_writer.h"

#include "core/runtime.h"
#include "engine/transfer/internal/download_shared.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

namespace download {
namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t kMinStep = 1'048'576;
constexpr std::uint64_t kMaxStep = 67'108'864;

std::uint64_t done_bytes(const std::vector<state::SavedSegment>& segments) {
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  std::uint64_t total = 0;
  for (const auto& s : segments) {
    const std::uint64_t done = s.cursor > s.start ? s.cursor - s.start : 0;
    total = done > kMax - total ? kMax : total + done;
  }
  return total;
}

// The values that change while the download runs.
struct Current {
  std::vector<state::SavedSegment> segments;
  state::Validators validators;
  url::Url final_url;
  bool final_get = false;
};

Current gather(const SaveRecord& record, const SaveContext& context) {
  Current now;
  {
    if (context.shared->planner) now.segments = context.shared->planner->segments();
  }
  if (context.validators) {
    now.validators = context.validators->validators;
  } else {
    now.validators = record.saved.validators;
  }
  const bool posted = context.options && context.options->post_body != nullptr;
  if (context.current_request) {
    RequestNow request = context.current_request();
    now.final_url = std::move(request.address);
    now.final_get = posted && !request.sends_body;
  } else {
    now.final_url = record.saved.final_url;
    now.final_get = record.saved.final_get;
  }
  return now;
}

void apply_metadata(state::ResumeState& record, const Current& now) {
  record.validators = now.validators;
  record.final_url = now.final_url;
  record.final_get = now.final_get;
}

struct SaveOutcome {
  std::expected<void, IoError> result{};
  bool wrote = false;
  SaveClock::time_point ended{};
  SaveClock::duration took{};  // of a write with flush; 0 otherwise
};

// The blocking part of one save: at most one file-system check and one write.
struct SaveJob {
  enum class Kind {
    UnlessPresent,  // nothing moved: write only when the state file has gone
    Flushed,        // flush the part file, then write the record with the new segments
    Fields,         // metadata only: the record as it is, without a flush
  };
  Kind kind = Kind::Flushed;
  state::ResumeState record;
  std::vector<state::SavedSegment> segments;
  fs::path path;
  PartFileRef part;  // held while the job runs
  DownloadShared* shared = nullptr;
  std::function<SaveClock::time_point()> clock;
  SaveClock::time_point handed{};
  std::uint64_t done = 0;  // bytes behind the copied cursors

  SaveOutcome run() {
    try {
      return run_unguarded();
    } catch (...) {
      std::fputs("state writer panicked\n", stderr);
      std::abort();
    }
  }

 private:
  SaveOutcome run_unguarded() {
    SaveOutcome out;
    // From here on a state file may name the part file (even a write that fails may leave one).
    if (part) part->note_described();
    if (kind == Kind::Fields) {
      out.result = state::write_fields(record, path);
      out.wrote = out.result.has_value();
      return out;
    }
    if (kind == Kind::UnlessPresent) {
      struct stat info {};
      if (::stat(path.c_str(), &info) == 0) {
        out.ended = clock();
        return out;
      }
    }
    // Raised for the whole flush and write (from the handing over when the write was planned).
    shared->saving.store(true);
    if (done == 0) {
      // Cursors that claim no bytes need nothing of the part file on the disk: no flush (the
      // first save, made right after the part file was sized, is one).
      record.segments = std::move(segments);
      out.result = state::write_fields(record, path);
    } else {
      out.result = state::flush_and_write(record, part ? part->fd() : -1, std::move(segments), path);
    }
    shared->saving.store(false);
    out.wrote = out.result.has_value();
    out.ended = clock();
    out.took = out.ended - handed;
    return out;
  }
};

SaveClock::time_point now_by(const SaveContext& context) {
  return context.clock ? context.clock() : SaveClock::now();
}

// What one call has to do, decided from copies taken now; nothing when no write is due and no
// metadata changed.
std::optional<SaveJob> plan_save(const SaveRecord& record, const SaveContext& context) {
  Current now = gather(record, context);
  const bool metadata_changed = now.validators != record.saved.validators ||
                                now.final_url.href() != record.saved.final_url.href() ||
                                now.final_get != record.saved.final_get;
  SaveJob job;
  job.done = done_bytes(now.segments);
  const bool due = record.force || save_is_due(record.last, job.done, context.size, now_by(context));
  if (!due && !metadata_changed) return std::nullopt;
  if (!due) {
    job.kind = SaveJob::Kind::Fields;  // the last saved cursors with the new metadata
  } else if (now.segments == record.saved.segments && !metadata_changed) {
    job.kind = SaveJob::Kind::UnlessPresent;
  } else {
    job.kind = SaveJob::Kind::Flushed;
  }
  job.record = record.saved;
  apply_metadata(job.record, now);
  job.segments = std::move(now.segments);
  job.path = record.state_path;
  job.part = context.part;
  job.shared = context.shared;
  job.clock = [&context] { return now_by(context); };
  if (job.kind == SaveJob::Kind::Flushed) context.shared->saving.store(true);
  job.handed = now_by(context);
  return job;
}

// A failure leaves the record as it was, so the next due check starts from the same baseline.
Result<void> commit_save(SaveRecord& record, SaveJob& job, SaveOutcome outcome) {
  if (!outcome.result) {
    download::DownloadError error = disk::error_from_io(std::move(outcome.result.error()));
    // The state file found no room: the download's log names the folder.
    if (error.is<download::DownloadError::DiskFull>()) error = download::DownloadError::DiskFull{.folder = job.path.parent_path()};
    return std::unexpected(std::move(error));
  }
  if (outcome.wrote) record.saved = std::move(job.record);
  if (job.kind != SaveJob::Kind::Fields) {
    record.last = LastSave{.bytes = job.done, .at = outcome.ended, .took = outcome.took};
  }
  return {};
}

}  // namespace

std::uint64_t progress_step(std::uint64_t size) { return std::clamp(size / 16, kMinStep, kMaxStep); }

SaveClock::duration save_spacing(SaveClock::duration took) {
  const SaveClock::duration cap = kLongestSpacing;
  if (took <= SaveClock::duration::zero()) return SaveClock::duration::zero();
  if (took > cap / kWriteTimeFactor) return cap;  // also keeps the product from overflowing
  return std::min(cap, took * kWriteTimeFactor);
}

bool save_is_due(const LastSave& last, std::uint64_t done, std::uint64_t size, SaveClock::time_point now) {
  const auto since = now - last.at;
  if (since < save_spacing(last.took)) return false;
  if (since >= kSaveAtLeastEvery) return true;
  const std::uint64_t step = progress_step(size);
  const std::uint64_t next =
      last.bytes > std::numeric_limits<std::uint64_t>::max() - step ? std::numeric_limits<std::uint64_t>::max()
                                                                    : last.bytes + step;
  return done >= next;
}

asio::awaitable<Result<void>> save_resume_state(SaveRecord& record, const SaveContext& context) {
  std::optional<SaveJob> job = plan_save(record, context);
  if (!job) co_return Result<void>{};
  auto run = [&job] { return job->run(); };
  SaveOutcome outcome = co_await rt::run_blocking_on(context.runtime->file_executor(), std::move(run));
  co_return commit_save(record, *job, std::move(outcome));
}

}  // namespace download
