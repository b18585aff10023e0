/*
 * Runs extraction jobs one at a time on a worker thread and reports their outcome. queue_archive
 * puts a complete archive in waiting_, and the owner's repeated calls to step collect a finished
 * result, report it and start the next job. The worker shares only a mutex-guarded slot and a stop
 * flag with the queue. seen_ holds the archive paths already taken on, so an archive isn't queued
 * twice; a failure removes its path again.
 */
#include "extractq/extract_queue.h"

#include <pthread.h>

#include <algorithm>
#include <map>

#include "core/log.h"
#include "extract/archive_kind.h"
#include "extract/volumes.h"

namespace extractq {
namespace {

namespace fs = std::filesystem;
using extract::ErrorKind;

logging::Logger logger() { return logging::get("zarodownload::extract"); }

bool same_package(const store::Item& a, const store::Item& b) {
  if (a.package.has_value() != b.package.has_value()) return false;
  return !a.package || a.package->id == b.package->id;
}

std::uint8_t folder_choice(std::uint8_t setting) { return setting == 1 || setting == 2 ? setting : 0; }

}  // namespace

ExtractQueue::ExtractQueue(QueueHooks hooks, Texts texts) : hooks_(std::move(hooks)), texts_(std::move(texts)) {
  if (!hooks_.run) hooks_.run = run_job;
  if (!hooks_.trash) hooks_.trash = move_to_recycle_bin;
}

ExtractQueue::~ExtractQueue() {
  if (!running_) return;
  // Stop is set before joining so that the reader can end early. The join can't be left out:
  // destroying a joinable std::thread terminates the program.
  running_->stop->store(true);
  if (running_->worker.joinable()) running_->worker.join();
}

bool ExtractQueue::queue_archive(const store::Item& item, const std::vector<store::Item>& items,
                                 const settings::Settings& settings, bool forced) {
  if (item.status != store::DownloadStatus::complete || item.torrent || item.video) return false;
  if (!extract::is_archive_name(item.file_name)) return false;

  std::vector<const store::Item*> set;
  if (const auto volume = extract::volumes::parse_volume_name(item.file_name)) {
    // Ordered by part number, which lets the loop below check for an unbroken run from 1. The
    // pointers refer into `items` and are used only during this call.
    std::map<std::uint32_t, const store::Item*> by_number;
    for (const store::Item& other : items) {
      const auto part = extract::volumes::parse_volume_name(other.file_name);
      if (!part || !extract::volumes::same_set(*part, *volume)) continue;
      if (other.dest.parent_path() != item.dest.parent_path() || !same_package(other, item)) continue;
      by_number.emplace(part->number, &other);  // a later entry with a number already taken is dropped
    }
    std::uint32_t expected = 1;
    for (const auto& [number, part] : by_number) {
      // Parts 1, 2 and 4 fail when 4 meets the expected 3. An incomplete part fails too, so this
      // can be tried after each download and succeeds once the parts found are complete.
      if (number != expected++ || part->status != store::DownloadStatus::complete) return false;
      set.push_back(part);
    }
    if (set.empty()) return false;
  } else {
    set.push_back(&item);
  }

  // The first part's path stands for the whole set, so whichever part triggers the call, the key
  // is the same.
  const fs::path key = set.front()->dest;
  if (std::any_of(waiting_.begin(), waiting_.end(), [&](const ExtractJob& job) { return job.archive == key; })) {
    return false;
  }
  // A forced request may repeat an archive already extracted, but not the one being extracted now:
  // its key stays in seen_ and the insert below refuses it.
  if (forced && !(running_ && running_->job.archive == key)) seen_.erase(key);
  if (!seen_.insert(key).second) return false;

  ExtractJob job;
  for (const store::Item* part : set) {
    job.ids.push_back(part->id);
    job.parts.push_back(part->dest);
  }
  const store::Item& first = *set.front();
  job.archive = key;
  job.url = first.url.href();
  if (hooks_.referrer_of) job.referrer = hooks_.referrer_of(first.id);
  job.password = first.package ? first.package->password : std::nullopt;
  job.delete_after = first.package ? first.package->delete_after : settings.extract_delete;
  job.forced = forced;
  job.folder_choice = folder_choice(settings.extract_subfolder);
  waiting_.push_back(std::move(job));
  return true;
}

bool ExtractQueue::step() {
  bool changed = false;
  if (running_) {
    std::optional<JobResult> result;
    {
      std::lock_guard lock(running_->slot->mutex);
      result = std::move(running_->slot->result);
      running_->slot->result.reset();
    }
    // The worker is still busy; jobs in waiting_ have to wait for a later step.
    if (!result) return false;
    // The result is published, so only the worker's repaint call can still be under way. The lock
    // is already released, and the join must come before running_ is reset.
    if (running_->worker.joinable()) running_->worker.join();
    ExtractJob job = std::move(running_->job);
    running_.reset();
    report(job, std::move(*result));
    changed = true;
  }
  if (!running_ && !waiting_.empty()) {
    start_next();
    changed = true;
  }
  return changed;
}

void ExtractQueue::report(const ExtractJob& job, JobResult result) {
  if (result.outcome) {
    for (std::string& line : summary_lines(*result.outcome, result.trash, texts_)) hooks_.push_log(job.ids, std::move(line));
    for (const extract::Skipped& skipped : result.outcome->skipped) {
      logger().info("extract: left out {}: {}", skipped.name, skipped.reason);
    }
    return;
  }
  const extract::ExtractError& error = result.outcome.error();
  const std::string name = job.archive.filename().string();
  // Every failure frees the key, so the archive can be queued again. After a success it stays, and
  // only a forced request gets past it.
  seen_.erase(job.archive);
  if (error.kind == ErrorKind::damaged || error.kind == ErrorKind::no_sandbox) {
    logger().info("extract: {}: {}", name, error.detail);
  }
  const std::string line = failure_text(name, error, texts_);
  hooks_.push_log(job.ids, line);
  // The user's own Extract learns why where it was asked, not only in the download's log.
  const auto tell = [&] {
    if (job.forced && hooks_.tell_failure) hooks_.tell_failure(line);
  };
  if (error.kind == ErrorKind::needs_password || error.kind == ErrorKind::wrong_password) {
    if (password_wait_) {
      tell();  // one prompt at a time: this job is dropped
      return;
    }
    const bool wrong = error.kind == ErrorKind::wrong_password;
    // The whole job is kept so that answer_password can queue it again with the new password. A
    // password that was tried and refused is offered as the starting text.
    password_wait_ = PasswordWait{
        .job = job, .start_text = wrong && job.password ? *job.password : std::string(), .wrong = wrong, .fresh = true};
    return;
  }
  if (error.kind == ErrorKind::seven_zip_missing) {
    // The notice is raised once for automatic jobs, but each time for a job the user asked for.
    if (job.forced || !notice_shown_) {
      notice_shown_ = true;
      seven_zip_notice_ = name;
    }
    return;
  }
  if (error.kind != ErrorKind::cancelled) tell();
}

void ExtractQueue::start_next() {
  ExtractJob job = std::move(waiting_.front());
  waiting_.pop_front();
  hooks_.push_log(job.ids, texts_.translate("Extracting the archive..."));
  auto slot = std::make_shared<Slot>();
  auto stop = std::make_shared<std::atomic<bool>>(false);
  Running running{.job = job, .slot = slot, .stop = stop, .worker = {}};
  try {
    // The worker gets its own copies of job and hooks and shares ownership of slot and stop, so it
    // touches no member of the queue.
    running.worker = std::thread([job, slot, stop, hooks = hooks_] {
      // This preset outcome stands if the reader throws. If only the trash hook throws, the
      // reader's outcome is already stored and survives.
      JobResult result{.outcome = std::unexpected(extract::damaged("the decoder failed"))};
      try {
        result.outcome = hooks.run(job, stop, hooks.mark_origin);
        result.trash = result.outcome && job.delete_after
                           ? (hooks.trash(job.parts) ? TrashResult::moved : TrashResult::kept)
                           : TrashResult::not_asked;
      } catch (...) {
        // A reader that threw is reported as a damaged archive.
      }
      {
        std::lock_guard lock(slot->mutex);
        slot->result = std::move(result);
      }
      if (hooks.repaint) hooks.repaint();
    });
    pthread_setname_np(running.worker.native_handle(), "extract");
  } catch (const std::system_error& error) {
    std::lock_guard lock(slot->mutex);
    // With no worker to fill the slot, the error is put there instead, and the next step reports
    // it like any other result. The worker is then not joinable, hence the checks before joining.
    slot->result = JobResult{.outcome = std::unexpected(extract::io_error(error.code(), "starting the extract thread")),
                             .trash = TrashResult::not_asked};
  }
  running_ = std::move(running);
}

void ExtractQueue::answer_password(std::optional<std::string> answer) {
  if (!password_wait_) return;
  ExtractJob job = std::move(password_wait_->job);
  password_wait_.reset();
  if (!answer) return;  // Cancel: the archive stays out of seen
  job.password = std::move(answer);
  if (!seen_.insert(job.archive).second) return;  // an equal job was queued meanwhile
  // Goes to the front, so the archive the user just answered for is the next to start.
  waiting_.push_front(std::move(job));
}

void ExtractQueue::forget_downloads(const std::vector<std::uint64_t>& ids) {
  const auto shares = [&](const ExtractJob& job) {
    return std::any_of(job.ids.begin(), job.ids.end(),
                       [&](std::uint64_t id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); });
  };
  // A running job is only asked to stop; it stays in running_ until step collects its result.
  // Waiting jobs are dropped at once, even if just one of their parts is named.
  if (running_ && shares(running_->job)) running_->stop->store(true);
  std::erase_if(waiting_, shares);
}

bool ExtractQueue::extracting(std::uint64_t id) const {
  return running_ && std::find(running_->job.ids.begin(), running_->job.ids.end(), id) != running_->job.ids.end();
}

// Taking the notice clears it, so each one is delivered once.
std::optional<std::string> ExtractQueue::take_seven_zip_notice() { return std::exchange(seven_zip_notice_, std::nullopt); }

}  // namespace extractq
