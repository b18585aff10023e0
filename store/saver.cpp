#include "store/saver.h"

#include <pthread.h>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <variant>

#include "core/log.h"
#include "store/added_journal.h"

namespace store {

class SaveSlot {
 public:
  std::mutex lock;
  std::condition_variable changed;
  // The newest text, or the newest copy of the list the saver encodes itself.
  std::optional<std::pair<std::filesystem::path, std::variant<std::string, ListFile>>> pending;
  // The newest batch of handed-over downloads the pending copy holds (0: none).
  std::uint64_t pending_covers = 0;
  bool busy = false;
  bool has_saver = false;
  std::optional<SaveResult> last_result;
  ListWriter writer;
};

namespace {

void saver_thread(const std::shared_ptr<SaveSlot>& slot) {
  pthread_setname_np(pthread_self(), "list saver");
  for (;;) {
    std::unique_lock lock(slot->lock);
    slot->changed.wait(lock, [&] { return slot->pending.has_value(); });
    auto [path, content] = std::move(*slot->pending);
    slot->pending.reset();
    const std::uint64_t covers = std::exchange(slot->pending_covers, 0);
    slot->busy = true;
    lock.unlock();

    SaveResult result;
    if (auto* list = std::get_if<ListFile>(&content)) {
      auto text = encode_store(path, std::move(*list));
      result = text ? slot->writer(path, *text) : SaveResult(std::unexpected(std::move(text.error())));
    } else {
      result = slot->writer(path, std::get<std::string>(content));
    }
    if (result) remove_added_batches(path, covers);

    lock.lock();
    slot->busy = false;
    slot->last_result = std::move(result);
    lock.unlock();
    slot->changed.notify_all();
  }
}

}  // namespace

std::shared_ptr<SaveSlot> start_saver(ListWriter writer) {
  auto slot = std::make_shared<SaveSlot>();
  slot->writer = writer ? std::move(writer) : [](const std::filesystem::path& path, const std::string& text) {
    return write_downloads(path, text);
  };
  try {
    std::thread(saver_thread, slot).detach();
    const std::lock_guard guard(slot->lock);
    slot->has_saver = true;
  } catch (const std::system_error& e) {
    logging::get("zarodownload::store").warn("the list saver could not be started: {}", e.what());
  }
  return slot;
}

SaveResult request_save(SaveSlot& slot, std::uint64_t next_id, std::span<const RowRef> rows,
                        const std::optional<Layout>& columns, const settings::Settings& settings,
                        const std::vector<Queue>& queues) {
  auto path = downloads_path();
  if (!path) return {};
  if (is_unreadable(*path)) return std::unexpected(SaveError{SaveError::Kind::unreadable_at_start, {}});
  const std::uint64_t covers = newest_added_batch(*path);
  auto list = list_copy(next_id, rows, columns, settings, queues);
  {
    const std::lock_guard guard(slot.lock);
    slot.pending.emplace(std::move(*path), std::move(list));
    slot.pending_covers = covers;
  }
  slot.changed.notify_all();
  return {};
}

void hand_over(SaveSlot& slot, std::filesystem::path path, std::string text) {
  {
    const std::lock_guard guard(slot.lock);
    slot.pending.emplace(std::move(path), std::move(text));
    slot.pending_covers = 0;
  }
  slot.changed.notify_all();
}

std::optional<SaveResult> take_result(SaveSlot& slot) {
  const std::lock_guard guard(slot.lock);
  return std::exchange(slot.last_result, std::nullopt);
}

void wait_saver_idle(SaveSlot& slot) {
  std::unique_lock lock(slot.lock);
  if (!slot.has_saver) return;
  slot.changed.wait(lock, [&] { return !slot.pending && !slot.busy; });
}

bool has_saver(SaveSlot& slot) {
  const std::lock_guard guard(slot.lock);
  return slot.has_saver;
}

std::optional<std::string> SaveFailureNotices::message_for(const SaveResult& result) {
  if (result) {
    shown_.reset();
    return std::nullopt;
  }
  std::string error = result.error().text();
  if (shown_ == error) return std::nullopt;
  shown_ = error;
  return "The download list could not be saved: " + error + ". Changes are kept while Zaro runs.";
}

}  // namespace store
