#pragma once
// The extraction queue: finished archives (and complete multi-part sets) become jobs that run one
// at a time on an "extract" worker thread. The queue belongs to the UI thread: the logic step calls
// `step` every frame; only the running job's result slot and stop flag are shared with its worker.
// Nothing of it is stored: jobs, the seen set and the password wait end with the program.

#include <atomic>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "settings/settings.h"
#include "extractq/extract_job.h"
#include "extractq/queue_texts.h"
#include "store/list_records.h"

namespace extractq {

// What the queue needs of the application.
struct QueueHooks {
  // Notes a line in the log of a job's first download (note_on_download). UI thread.
  std::function<void(const std::vector<std::uint64_t>& ids, std::string line)> push_log;
  // Tells the user who asked for an extraction (a forced job) why it failed, with the log's line,
  // unless a window of its own follows (the password prompt, the 7-Zip notice) or the job was
  // stopped because its download left the list. UI thread.
  std::function<void(std::string line)> tell_failure;
  // The page a download was handed over with, when the program still knows it. UI thread.
  std::function<std::optional<std::string>(std::uint64_t id)> referrer_of;
  // Asks the window for a new frame. Called from the worker thread.
  std::function<void()> repaint;
  // Marks each extracted file with the download's origin. Worker thread.
  OriginMarker mark_origin;
  // Runs a job; the default is run_job. Tests put a stand-in here. Worker thread.
  std::function<extract::Result<extract::ExtractOutcome>(const ExtractJob&, std::shared_ptr<const std::atomic<bool>>,
                                                         const OriginMarker&)>
      run;
  // Moves the parts away after a success; the default is move_to_recycle_bin. Worker thread.
  std::function<bool(const std::vector<std::filesystem::path>&)> trash;
};

// The job waiting for its password, for the prompt the main window draws.
struct PasswordWait {
  ExtractJob job{};
  std::string start_text{};  // the last password when it was wrong, else empty
  bool wrong = false;
  bool fresh = true;  // cleared by the window once the prompt took its start text
};

class ExtractQueue {
 public:
  explicit ExtractQueue(QueueHooks hooks, Texts texts = english_texts());
  // Stops a running job and waits for its worker.
  ~ExtractQueue();
  ExtractQueue(const ExtractQueue&) = delete;
  ExtractQueue& operator=(const ExtractQueue&) = delete;

  // Queues the job for a finished download when it (and every part of its set) qualifies; true when
  // a job joined the queue. `forced`: the user asked (extracts again what this run already did).
  bool queue_archive(const store::Item& item, const std::vector<store::Item>& items,
                     const settings::Settings& settings, bool forced);
  // Reports a finished job and starts the next one; true when a job ended or started. Never waits.
  bool step();
  // The prompt's answer: the password (Extract) or none (Cancel).
  void answer_password(std::optional<std::string> answer);
  // Downloads removed from the list: their running job is stopped, their waiting jobs dropped.
  void forget_downloads(const std::vector<std::uint64_t>& ids);

  [[nodiscard]] std::optional<PasswordWait>& password_wait() { return password_wait_; }
  // The file name of an archive that needed 7-Zip, once; the window shows the notice.
  [[nodiscard]] std::optional<std::string> take_seven_zip_notice();
  [[nodiscard]] bool running() const { return running_.has_value(); }
  // True while the running job extracts an archive of which download `id` is a part.
  [[nodiscard]] bool extracting(std::uint64_t id) const;
  [[nodiscard]] std::size_t waiting() const { return waiting_.size(); }

 private:
  struct Slot {
    std::mutex mutex;
    std::optional<JobResult> result;
  };
  struct Running {
    ExtractJob job;
    std::shared_ptr<Slot> slot;
    std::shared_ptr<std::atomic<bool>> stop;
    std::thread worker;
  };
  void report(const ExtractJob& job, JobResult result);
  void start_next();

  QueueHooks hooks_;
  Texts texts_;
  std::deque<ExtractJob> waiting_;
  std::optional<Running> running_;
  std::optional<PasswordWait> password_wait_;
  std::optional<std::string> seven_zip_notice_;
  bool notice_shown_ = false;
  std::set<std::filesystem::path> seen_;
};

}  // namespace extractq
