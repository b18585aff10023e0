#include "store/saver.h"

#include <malloc.h>
#include <pthread.h>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <variant>

#include "core/log.h"
#include "store/added_journal.h"

namespace store {

using ItemCopies = std::vector<std::unique_ptr<const Item>>;

// A copy of the list for the saver: everything but the items in `head`, the items apart.
struct ListCopy {
  ListFile head;
  ItemCopies items;
};

// A copy taken over several calls of copy_some: the rows copied so far (in the order met) and the
// next row to copy.
struct PartCopy {
  ItemCopies items;
  std::size_t next_row = 0;
  std::uint64_t covers = 0;  // the newest batch of handed-over downloads when the copy began
};

class SaveSlot {
 public:
  std::mutex lock;
  std::condition_variable changed;
  // The newest text, or the newest copy of the list the saver encodes itself.
  std::optional<std::pair<std::filesystem::path, std::variant<std::string, ListCopy>>> pending;
  // The newest batch of handed-over downloads the pending copy holds (0: none).
  std::uint64_t pending_covers = 0;
  // Hand-overs so far; the number of the pending one, and of the write whose result waits.
  std::uint64_t handed = 0;
  std::uint64_t pending_number = 0;
  std::uint64_t result_number = 0;
  bool busy = false;
  bool has_saver = false;
  std::optional<SaveResult> last_result;
  // Null: the list's text is streamed into the file (save_list), never made whole.
  ListWriter writer;
  // The copy under way; only the thread that calls copy_some touches it.
  std::optional<PartCopy> part;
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
    const std::uint64_t number = slot->pending_number;
    slot->busy = true;
    lock.unlock();

    SaveResult result;
    if (auto* list = std::get_if<ListCopy>(&content); list != nullptr && !slot->writer) {
      // Each copy is let go once its text is made: the save's peak is the copy, never the copy
      // and its text.
      auto& items = list->items;
      result = save_list(path, std::move(list->head), items.size(), [&items](std::size_t i) -> const Item* {
        if (i > 0) items[i - 1].reset();
        return items[i].get();
      });
    } else if (list != nullptr) {
      std::vector<const Item*> items;
      items.reserve(list->items.size());
      for (const auto& item : list->items) items.push_back(item.get());
      auto text = encode_store(path, std::move(list->head), items);
      result = text ? slot->writer(path, *text) : SaveResult(std::unexpected(std::move(text.error())));
    } else if (slot->writer) {
      result = slot->writer(path, std::get<std::string>(content));
    } else {
      result = write_downloads(path, std::get<std::string>(content));
    }
    if (result) remove_added_batches(path, covers);
    // A long list's save holds several times the list for a moment (the copy, its text, the file
    // it replaces read back and checked); what it freed goes back to the system now, or the
    // process would keep a save's peak for as long as it runs.
    content.emplace<std::string>();
    malloc_trim(0);

    lock.lock();
    slot->busy = false;
    slot->last_result = std::move(result);
    slot->result_number = number;
    lock.unlock();
    slot->changed.notify_all();
  }
}

// The saved rows in their order now, each taken from `copies` when a copy of it was made earlier
// in this save (rows are found at the place after the previous one, then by their id: a removal
// or addition meanwhile moves the places), else copied here. Rows changed after their copy was
// made have marked the list for the next save.
ItemCopies arrange(const RowSource& rows, ItemCopies copies) {
  ItemCopies out;
  out.reserve(rows.count);
  std::unordered_map<std::uint64_t, std::size_t> place;  // built at the first row not in its place
  std::size_t next = 0;
  const auto take = [&](std::uint64_t id) -> std::unique_ptr<const Item> {
    if (next < copies.size() && copies[next] && copies[next]->id == id) return std::move(copies[next++]);
    if (place.empty()) {
      place.reserve(copies.size());
      for (std::size_t i = 0; i < copies.size(); ++i)
        if (copies[i]) place.emplace(copies[i]->id, i);
    }
    const auto found = place.find(id);
    if (found == place.end() || !copies[found->second]) return nullptr;
    next = found->second + 1;
    return std::move(copies[found->second]);
  };
  for (std::size_t i = 0; i < rows.count; ++i) {
    const RowRef row = rows.at(i);
    if (row.transient || row.item == nullptr) continue;
    auto copy = take(row.item->id);
    out.push_back(copy ? std::move(copy) : std::make_unique<const Item>(*row.item));
  }
  return out;
}

std::expected<bool, SaveError> copy_until(SaveSlot& slot, std::uint64_t next_id, const RowSource& rows,
                                          const std::optional<Layout>& columns, const settings::Settings& settings,
                                          const std::vector<Queue>& queues,
                                          std::optional<std::chrono::steady_clock::time_point> until) {
  auto path = downloads_path();
  if (!path) {
    slot.part.reset();
    return true;
  }
  if (is_unreadable(*path)) {
    slot.part.reset();
    return std::unexpected(SaveError{SaveError::Kind::unreadable_at_start, {}});
  }
  if (!slot.part) {
    slot.part.emplace();
    slot.part->covers = newest_added_batch(*path);
    slot.part->items.reserve(rows.count);
  }
  PartCopy& part = *slot.part;
  // The clock is read once per few rows: one row's copy is far shorter than a reading.
  constexpr std::size_t kRowsBetweenClocks = 32;
  std::size_t i = part.next_row;
  while (i < rows.count) {
    for (const std::size_t end = std::min(rows.count, i + kRowsBetweenClocks); i < end; ++i) {
      const RowRef row = rows.at(i);
      if (!row.transient && row.item != nullptr) part.items.push_back(std::make_unique<const Item>(*row.item));
    }
    if (until && std::chrono::steady_clock::now() >= *until) break;
  }
  part.next_row = i;
  if (i < rows.count) return false;

  ListCopy list{.head = list_copy(next_id, {}, columns, settings, queues), .items = arrange(rows, std::move(part.items))};
  const std::uint64_t covers = part.covers;
  slot.part.reset();
  {
    const std::lock_guard guard(slot.lock);
    slot.pending.emplace(std::move(*path), std::move(list));
    slot.pending_covers = covers;
    slot.pending_number = ++slot.handed;
  }
  slot.changed.notify_all();
  return true;
}

}  // namespace

std::shared_ptr<SaveSlot> start_saver(ListWriter writer) {
  auto slot = std::make_shared<SaveSlot>();
  slot->writer = std::move(writer);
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
  slot.part.reset();
  const RowSource source{.count = rows.size(), .at = [rows](std::size_t i) { return rows[i]; }};
  if (auto copied = copy_until(slot, next_id, source, columns, settings, queues, std::nullopt); !copied)
    return std::unexpected(std::move(copied.error()));
  return {};
}

std::expected<bool, SaveError> copy_some(SaveSlot& slot, std::uint64_t next_id, const RowSource& rows,
                                         const std::optional<Layout>& columns, const settings::Settings& settings,
                                         const std::vector<Queue>& queues, std::chrono::nanoseconds budget) {
  return copy_until(slot, next_id, rows, columns, settings, queues, std::chrono::steady_clock::now() + budget);
}

bool copy_under_way(const SaveSlot& slot) { return slot.part.has_value(); }

void drop_copy(SaveSlot& slot) { slot.part.reset(); }

void hand_over(SaveSlot& slot, std::filesystem::path path, std::string text) {
  {
    const std::lock_guard guard(slot.lock);
    slot.pending.emplace(std::move(path), std::move(text));
    slot.pending_covers = 0;
    slot.pending_number = ++slot.handed;
  }
  slot.changed.notify_all();
}

std::optional<SaveResult> take_result(SaveSlot& slot) {
  auto numbered = take_numbered_result(slot);
  if (!numbered) return std::nullopt;
  return std::move(numbered->result);
}

std::optional<NumberedResult> take_numbered_result(SaveSlot& slot) {
  const std::lock_guard guard(slot.lock);
  auto result = std::exchange(slot.last_result, std::nullopt);
  if (!result) return std::nullopt;
  return NumberedResult{.number = slot.result_number, .result = std::move(*result)};
}

std::uint64_t next_copy_number(SaveSlot& slot) {
  const std::lock_guard guard(slot.lock);
  return slot.handed + (slot.part ? 2 : 1);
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
