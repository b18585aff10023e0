#include "store/saver.h"

#include <pthread.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <utility>
#include <variant>

#include "core/decimal_number.h"
#include "core/log.h"
#include "settings/secrets.h"
#include "store/added_journal.h"
#include "platform/free_memory.h"

namespace store {

using ItemCopies = std::vector<std::unique_ptr<const Item>>;

// A copy of the list for the saver: everything but the items in `head`, the items apart.
struct ListCopy {
  ListFile head;
  ItemCopies items;
};

// A copy taken over several calls of copy_some: the ids of the rows copied so far (in the order
// met; the copies themselves went to the saver) and the next row to copy.
struct PartCopy {
  std::vector<std::uint64_t> ids;
  std::size_t next_row = 0;
  std::uint64_t covers = 0;  // the newest batch of handed-over downloads when the copy began
};

// The pieces of a copy taken in slices, in the order the saver takes them: each slice's rows, whose
// texts the saver spools (letting the copies go), then the end: the list's other members, the saved
// rows' order (a place among the rows spooled, or -1 - the place among `extra`: rows first met at
// the end) and the hand-over's number. Or the copy's abandonment.
struct StreamRows {
  ItemCopies items;
};
struct StreamEnd {
  std::filesystem::path path;
  ListFile head;
  std::vector<std::int64_t> order;
  ItemCopies extra;
  std::uint64_t covers = 0;
  std::uint64_t number = 0;
};
struct StreamAbort {};
using StreamPiece = std::variant<StreamRows, StreamEnd, StreamAbort>;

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
  // Its pieces not yet taken by the saver, and how many rows they hold.
  std::deque<StreamPiece> stream;
  std::size_t stream_rows = 0;
  // Pieces the saver has taken, and the count the calling thread last looked at (saver_moved).
  std::uint64_t pieces_taken = 0;
  std::uint64_t pieces_seen = 0;
  // The rows the saver has written into list files, counted as it goes (a long list's write takes
  // seconds after the last piece was taken), and the count the calling thread last looked at.
  std::atomic<std::uint64_t> rows_written = 0;
  std::uint64_t rows_seen = 0;
  // Called on the saver thread when a copy that waited for it may go on.
  std::function<void()> on_room;
};

namespace {

// How often a list's write stops for the test switch below.
constexpr std::size_t kRowsBetweenPauses = 4096;

// VORQ_TEST_SLOW_SAVE (tests): whole milliseconds a list's write waits after each few thousand
// rows, so that it takes longer than the channel's wait for a sign of work.
std::chrono::milliseconds slow_save_pause() {
  const char* value = std::getenv("VORQ_TEST_SLOW_SAVE");
  const auto ms = value != nullptr ? decimal::read_unsigned(value, 1000) : std::nullopt;
  return std::chrono::milliseconds(ms.value_or(0));
}

// Counts a row written into the list file (and waits as the test switch asks).
class WriteProgress {
 public:
  explicit WriteProgress(std::atomic<std::uint64_t>& rows) : rows_(rows), pause_(slow_save_pause()) {}
  void row() {
    rows_.fetch_add(1, std::memory_order_relaxed);
    if (pause_.count() > 0 && ++since_pause_ % kRowsBetweenPauses == 0) std::this_thread::sleep_for(pause_);
  }

 private:
  std::atomic<std::uint64_t>& rows_;
  std::chrono::milliseconds pause_;
  std::size_t since_pause_ = 0;
};

// The texts of a streamed copy's rows, in a file of no name beside the list (in memory when none
// can be made there or in the temporary folder), each found by its place and length.
class Spool {
 public:
  Spool() = default;
  Spool(const Spool&) = delete;
  Spool& operator=(const Spool&) = delete;
  ~Spool() { reset(); }

  void reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    opened_ = false;
    written_ = 0;
    buffer_.clear();
    buffer_.shrink_to_fit();
    spans_.clear();
    spans_.shrink_to_fit();
    read_.clear();
    read_.shrink_to_fit();
    read_at_ = read_end_ = 0;
  }

  // Spools the text of one more row.
  std::error_code add(const std::filesystem::path& beside, const Item& item) {
    if (!opened_) open(beside);
    const std::size_t before = buffer_.size();
    append_item_text(buffer_, item);
    spans_.push_back({written_ + before, buffer_.size() - before});
    return buffer_.size() >= kFlushAt ? flush() : std::error_code{};
  }

  std::error_code flush() {
    if (fd_ < 0) return {};
    std::string_view rest = buffer_;
    while (!rest.empty()) {
      const ssize_t n = ::write(fd_, rest.data(), rest.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return std::error_code(n < 0 ? errno : EIO, std::system_category());
      rest.remove_prefix(static_cast<std::size_t>(n));
    }
    written_ += buffer_.size();
    buffer_.clear();
    return {};
  }

  // Appends the text of the row spooled at `place` to `out`. Rows are mostly asked for in the
  // order they were spooled: the file is then read a block at a time, not a read for each row.
  std::error_code append(std::size_t place, std::string& out) {
    const auto [at, length] = spans_.at(place);
    if (fd_ < 0) {
      out.append(buffer_, at, length);
      return {};
    }
    if (at < read_at_ || at + length > read_at_ + read_.size()) {
      // A row after the one before reads on ahead; one elsewhere (a row moved meanwhile) alone.
      if (auto error = read_from(at, at == read_end_ ? std::max<std::size_t>(length, kReadBlock) : length))
        return error;
      if (at + length > read_at_ + read_.size()) return std::error_code(EIO, std::system_category());
    }
    out.append(read_, static_cast<std::size_t>(at - read_at_), length);
    read_end_ = at + length;
    return {};
  }

 private:
  static constexpr std::size_t kFlushAt = std::size_t{1} << 20;
  static constexpr std::size_t kReadBlock = std::size_t{1} << 20;

  // Up to `wanted` bytes of the spool from `at` (fewer at its end) into `read_`.
  std::error_code read_from(std::uint64_t at, std::size_t wanted) {
    read_.resize(wanted);
    read_at_ = at;
    std::size_t got = 0;
    while (got < wanted) {
      const ssize_t n = ::pread(fd_, read_.data() + got, wanted - got, static_cast<off_t>(at + got));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        read_.clear();
        return std::error_code(errno, std::system_category());
      }
      if (n == 0) break;
      got += static_cast<std::size_t>(n);
    }
    read_.resize(got);
    return {};
  }

  void open(const std::filesystem::path& beside) {
    opened_ = true;
    std::error_code ec;
    for (const std::filesystem::path& folder : {beside.parent_path(), std::filesystem::temp_directory_path(ec)}) {
      if (folder.empty()) continue;
      fd_ = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
      if (fd_ >= 0) return;
    }
  }

  int fd_ = -1;
  bool opened_ = false;
  std::uint64_t written_ = 0;
  std::string buffer_;
  std::vector<std::pair<std::uint64_t, std::size_t>> spans_;
  // The block of the spool read last, from `read_at_`, and where the row read last ended.
  std::string read_;
  std::uint64_t read_at_ = 0, read_end_ = 0;
};

// Takes one piece of a streamed copy. Gives the result of the write it ended with, if it did.
std::optional<SaveResult> take_piece(Spool& spool, StreamPiece& piece, std::optional<std::error_code>& failed,
                                     const ListWriter& writer, WriteProgress& progress) {
  if (auto* rows = std::get_if<StreamRows>(&piece)) {
    // The spool goes beside the list.
    const auto beside = downloads_path().value_or(std::filesystem::path());
    for (auto& item : rows->items) {
      if (!failed)
        if (auto error = spool.add(beside, *item)) failed = error;
      item.reset();
    }
    return std::nullopt;
  }
  if (std::holds_alternative<StreamAbort>(piece)) {
    spool.reset();
    failed.reset();
    return std::nullopt;
  }
  auto& end = std::get<StreamEnd>(piece);
  SaveResult result;
  if (!failed)
    if (auto error = spool.flush()) failed = error;
  if (failed) {
    result = std::unexpected(SaveError{SaveError::Kind::io,
                                       IoError{*failed, "cannot save " + end.path.string() + ": " + failed->message()}});
  } else {
    const AppendItemText append = [&](std::size_t i, std::string& out) -> std::expected<bool, std::error_code> {
      progress.row();
      const std::int64_t place = end.order[i];
      if (place < 0) {
        append_item_text(out, *end.extra[static_cast<std::size_t>(-1 - place)]);
        return true;
      }
      if (auto error = spool.append(static_cast<std::size_t>(place), out)) return std::unexpected(error);
      return true;
    };
    if (!writer) {
      result = save_list_texts(end.path, std::move(end.head), end.order.size(), append);
    } else if (is_unreadable(end.path)) {
      result = std::unexpected(SaveError{SaveError::Kind::unreadable_at_start, {}});
    } else {
      // A writer of whole texts (tests) is given the whole text.
      end.head.settings = settings::seal_secrets_for_save(end.head.settings);
      const secrets::KeepStoredForm keep;
      std::string text;
      const auto made = stream_list_texts(end.head, end.order.size(), append, [&text](std::string_view piece) {
        text += piece;
        return std::error_code{};
      });
      result = made ? SaveResult(std::unexpected(SaveError{SaveError::Kind::io, IoError{made, made.message()}}))
                    : writer(end.path, text);
    }
  }
  if (result) remove_added_batches(end.path, end.covers);
  spool.reset();
  failed.reset();
  end.extra.clear();
  return result;
}

void saver_thread(const std::shared_ptr<SaveSlot>& slot) {
  pthread_setname_np(pthread_self(), "list saver");
  Spool spool;
  std::optional<std::error_code> spool_failed;
  for (;;) {
    std::unique_lock lock(slot->lock);
    slot->changed.wait(lock, [&] { return slot->pending.has_value() || !slot->stream.empty(); });
    if (!slot->stream.empty()) {
      StreamPiece piece = std::move(slot->stream.front());
      slot->stream.pop_front();
      slot->busy = true;
      lock.unlock();
      const std::size_t rows = std::holds_alternative<StreamRows>(piece) ? std::get<StreamRows>(piece).items.size() : 0;
      const std::uint64_t number = std::holds_alternative<StreamEnd>(piece) ? std::get<StreamEnd>(piece).number : 0;
      WriteProgress progress(slot->rows_written);
      auto result = take_piece(spool, piece, spool_failed, slot->writer, progress);
      piece = StreamAbort{};
      if (result) platform::give_back_free_memory();
      lock.lock();
      slot->busy = false;
      const bool waited = slot->stream_rows >= kRowsAhead;
      slot->stream_rows -= rows;
      ++slot->pieces_taken;
      const bool room = waited && slot->stream_rows < kRowsAhead;
      if (result) {
        slot->last_result = std::move(*result);
        slot->result_number = number;
      }
      auto call = room ? slot->on_room : std::function<void()>();
      lock.unlock();
      slot->changed.notify_all();
      if (call) call();
      continue;
    }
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
      WriteProgress progress(slot->rows_written);
      result = save_list(path, std::move(list->head), items.size(), [&items, &progress](std::size_t i) -> const Item* {
        progress.row();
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
    // A whole copy of a long list is let go here; what it freed goes back to the system now, or
    // the process would keep a save's peak for as long as it runs.
    content.emplace<std::string>();
    platform::give_back_free_memory();

    lock.lock();
    slot->busy = false;
    slot->last_result = std::move(result);
    slot->result_number = number;
    lock.unlock();
    slot->changed.notify_all();
  }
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
  drop_copy(slot);
  auto path = downloads_path();
  if (!path) return {};
  if (is_unreadable(*path)) return std::unexpected(SaveError{SaveError::Kind::unreadable_at_start, {}});
  ListCopy list{.head = list_copy(next_id, {}, columns, settings, queues), .items = {}};
  list.items.reserve(rows.size());
  for (const RowRef& row : rows)
    if (!row.transient && row.item != nullptr) list.items.push_back(std::make_unique<const Item>(*row.item));
  const std::uint64_t covers = newest_added_batch(*path);
  {
    const std::lock_guard guard(slot.lock);
    slot.pending.emplace(std::move(*path), std::move(list));
    slot.pending_covers = covers;
    slot.pending_number = ++slot.handed;
  }
  slot.changed.notify_all();
  return {};
}

std::expected<bool, SaveError> copy_some(SaveSlot& slot, std::uint64_t next_id, const RowSource& rows,
                                         const std::optional<Layout>& columns, const settings::Settings& settings,
                                         const std::vector<Queue>& queues, std::chrono::nanoseconds budget) {
  const auto until = std::chrono::steady_clock::now() + budget;
  auto path = downloads_path();
  if (!path || is_unreadable(*path)) {
    drop_copy(slot);
    if (!path) return true;
    return std::unexpected(SaveError{SaveError::Kind::unreadable_at_start, {}});
  }
  if (!slot.part) {
    slot.part.emplace();
    slot.part->covers = newest_added_batch(*path);
    slot.part->ids.reserve(rows.count);
  }
  PartCopy& part = *slot.part;
  if (copy_waits(slot)) return false;
  // The clock is read once per few rows: one row's copy is far shorter than a reading.
  constexpr std::size_t kRowsBetweenClocks = 32;
  StreamRows slice;
  std::size_t i = part.next_row;
  while (i < rows.count && slice.items.size() < kRowsAhead) {
    for (const std::size_t end = std::min(rows.count, i + kRowsBetweenClocks); i < end; ++i) {
      const RowRef row = rows.at(i);
      if (row.transient || row.item == nullptr) continue;
      slice.items.push_back(std::make_unique<const Item>(*row.item));
      part.ids.push_back(row.item->id);
    }
    if (std::chrono::steady_clock::now() >= until) break;
  }
  part.next_row = i;
  if (!slice.items.empty()) {
    {
      const std::lock_guard guard(slot.lock);
      slot.stream_rows += slice.items.size();
      slot.stream.emplace_back(std::move(slice));
    }
    slot.changed.notify_all();
  }
  if (i < rows.count) return false;

  // The saved rows in their order now: each spooled one at its place (found at the place after
  // the previous one, then by its id: a removal or addition meanwhile moves the places), the others
  // copied here. Rows changed after their copy was made have marked the list for the next save.
  StreamEnd end{.path = std::move(*path), .head = list_copy(next_id, {}, columns, settings, queues), .covers = part.covers};
  end.order.reserve(rows.count);
  std::unordered_map<std::uint64_t, std::size_t> place;  // built at the first row not in its place
  std::vector<bool> used(part.ids.size());
  std::size_t next = 0;
  for (std::size_t r = 0; r < rows.count; ++r) {
    const RowRef row = rows.at(r);
    if (row.transient || row.item == nullptr) continue;
    const std::uint64_t id = row.item->id;
    std::optional<std::size_t> found;
    if (next < part.ids.size() && part.ids[next] == id && !used[next]) {
      found = next;
    } else {
      if (place.empty()) {
        place.reserve(part.ids.size());
        for (std::size_t k = 0; k < part.ids.size(); ++k) place.emplace(part.ids[k], k);
      }
      if (const auto it = place.find(id); it != place.end() && !used[it->second]) found = it->second;
    }
    if (found) {
      used[*found] = true;
      next = *found + 1;
      end.order.push_back(static_cast<std::int64_t>(*found));
    } else {
      end.extra.push_back(std::make_unique<const Item>(*row.item));
      end.order.push_back(-static_cast<std::int64_t>(end.extra.size()));
    }
  }
  slot.part.reset();
  {
    const std::lock_guard guard(slot.lock);
    end.number = ++slot.handed;
    slot.stream.emplace_back(std::move(end));
  }
  slot.changed.notify_all();
  return true;
}

bool copy_under_way(const SaveSlot& slot) { return slot.part.has_value(); }

void on_room(SaveSlot& slot, std::function<void()> call) {
  const std::lock_guard guard(slot.lock);
  slot.on_room = std::move(call);
}

bool copy_waits(SaveSlot& slot) {
  const std::lock_guard guard(slot.lock);
  return slot.stream_rows >= kRowsAhead;
}

bool saver_moved(SaveSlot& slot) {
  const std::lock_guard guard(slot.lock);
  const std::uint64_t written = slot.rows_written.load(std::memory_order_relaxed);
  const bool took = std::exchange(slot.pieces_seen, slot.pieces_taken) != slot.pieces_taken;
  return std::exchange(slot.rows_seen, written) != written || took;
}

void drop_copy(SaveSlot& slot) {
  if (!slot.part) return;
  slot.part.reset();
  {
    const std::lock_guard guard(slot.lock);
    slot.stream.emplace_back(StreamAbort{});
  }
  slot.changed.notify_all();
}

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
  slot.changed.wait(lock, [&] { return !slot.pending && slot.stream.empty() && !slot.busy; });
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
