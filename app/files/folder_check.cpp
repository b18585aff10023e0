/*
 * Answers from a stored result while it is fresh, else starts a detached worker and waits a
 * bounded time for it. The mutex guards the stored answer and the busy flag, which admits one
 * worker at a time. The worker shares ownership of the record, so it can finish after the caller
 * has stopped waiting, and its late answer serves a later call.
 */
#include "app/files/folder_check.h"

#include <pthread.h>

#include <system_error>
#include <thread>
#include <utility>

#include "core/log.h"

namespace launch {
namespace {

bool is_existing_folder(const std::filesystem::path& path) {
  std::error_code ec;
  // The error_code form makes a failed lookup a plain false; an exception escaping the worker
  // thread would end the process.
  return std::filesystem::is_directory(path, ec);
}

bool answers(const FolderCheck& check, const std::filesystem::path& path, bool flag) {
  return check.path && *check.path == path && check.flag == flag;
}

FolderAnswer answer_of(const FolderCheck& check) { return check.answer ? FolderAnswer::Yes : FolderAnswer::No; }

}  // namespace

FolderCheck::FolderCheck() : FolderCheck(is_existing_folder) {}
FolderCheck::FolderCheck(Probe p) : probe(std::move(p)) {}

FolderAnswer folder_exists_check(const std::shared_ptr<FolderCheck>& check, const std::filesystem::path& path, bool flag,
                                 std::function<void()> repaint, std::chrono::milliseconds max_age,
                                 std::chrono::milliseconds longest_wait) {
  std::unique_lock lock(check->mutex);
  const auto now = std::chrono::steady_clock::now();
  // With a max_age of 500 ms, an answer 499 ms old is returned and one 500 ms old is asked for
  // again.
  if (answers(*check, path, flag) && now - check->answered_at < max_age) return answer_of(*check);
  if (!check->busy) {
    check->busy = true;
    try {
      std::thread(folder_check_worker, check, path, flag, std::move(repaint)).detach();
    } catch (const std::system_error& e) {
      logging::get("zarodownload").warn("asked: no thread to ask on: {}", e.what());
      check->busy = false;
    }
  }
  // A worker still asking about another path is left to finish; its answer does not match.
  const bool matched = check->answered.wait_until(lock, now + longest_wait, [&] {
    // An expired answer to the same question passes at once and is returned while the worker
    // renews it.
    return answers(*check, path, flag) || !check->busy;
  });
  return matched && answers(*check, path, flag) ? answer_of(*check) : FolderAnswer::NotKnownYet;
}

void folder_check_worker(std::shared_ptr<FolderCheck> check, std::filesystem::path path, bool flag,
                         std::function<void()> repaint) {
  pthread_setname_np(pthread_self(), "asked");
  const bool is_folder = check->probe(path);
  bool changed = false;
  {
    std::lock_guard lock(check->mutex);
    // The first answer counts as changed because the stored path is still empty; a different flag
    // alone does not.
    changed = check->path != path || check->answer != is_folder;
    check->path = std::move(path);
    check->flag = flag;
    check->answer = is_folder;
    check->answered_at = std::chrono::steady_clock::now();
    check->busy = false;
  }
  check->answered.notify_all();
  if (changed && repaint) repaint();
}

}  // namespace launch
