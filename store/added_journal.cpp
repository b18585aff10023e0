#include "store/added_journal.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <limits>
#include <map>
#include <mutex>
#include <set>

#include "core/json_text.h"
#include "core/json_value.h"
#include "core/log.h"
#include "ipc/safe_save.h"
#include "store/internal/read_file.h"
#include "store/list_json.h"

namespace fs = std::filesystem;

namespace store {
namespace {

constexpr std::string_view kPrefix = ".added-";
constexpr std::string_view kSuffix = ".json";

logging::Logger& logger() {
  static logging::Logger log = logging::get("zarodownload::store");
  return log;
}

// "downloads" for "downloads.json": the batches are named after the list file.
std::string stem_of(const fs::path& list_path) { return list_path.stem().string(); }

fs::path batch_path(const fs::path& list_path, std::uint64_t number) {
  return list_path.parent_path() / (stem_of(list_path) + std::string(kPrefix) + std::to_string(number) + std::string(kSuffix));
}

// The batch files beside the list, by number.
std::map<std::uint64_t, fs::path> batch_files(const fs::path& list_path) {
  std::map<std::uint64_t, fs::path> found;
  const std::string head = stem_of(list_path) + std::string(kPrefix);
  std::error_code ec;
  for (fs::directory_iterator it(list_path.parent_path(), ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (!name.starts_with(head) || !name.ends_with(kSuffix)) continue;
    const std::string_view digits(name.data() + head.size(), name.size() - head.size() - kSuffix.size());
    std::uint64_t number = 0;
    const auto [end_of_number, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    if (error != std::errc{} || end_of_number != digits.data() + digits.size() || digits.empty()) continue;
    found.emplace(number, it->path());
  }
  return found;
}

// Numbers go on from the highest batch a previous run left, so that removing "up to n" after a
// save never takes a batch of this run that the save does not hold. Kept per list file, with the
// batch file now being written: hand-offs between two list copies go into one file, appended, so
// a busy stream of hand-offs costs a flushed append each rather than a new file (and, on ext4, an
// inode search) and a folder flush each. A list copy closes the file, so every batch a save's copy
// holds is in a file numbered up to what the copy was told, and no later batch joins those files.
struct Numbers {
  bool scanned = false;
  std::uint64_t last = 0;    // the highest number used or found
  std::uint64_t newest = 0;  // the highest number a list copy taken now holds
  int open_fd = -1;          // the file numbered `last`, open for more batches; -1: the next starts a file
};
std::mutex g_numbers_lock;
std::map<fs::path, Numbers>& numbers() {
  static std::map<fs::path, Numbers> by_list;
  return by_list;
}

// With g_numbers_lock held.
Numbers& numbers_of(const fs::path& list_path) {
  Numbers& n = numbers()[list_path];
  if (!n.scanned) {
    const auto found = batch_files(list_path);
    if (!found.empty()) n.last = std::max(n.last, found.rbegin()->first);
    n.scanned = true;
  }
  return n;
}

// With g_numbers_lock held: later batches start a file of their own.
void close_open_file(Numbers& n) {
  if (n.open_fd < 0) return;
  ::close(n.open_fd);
  n.open_fd = -1;
}

// The batch's line, {"items":[...],"queues":[{"name":...,"ids":[...]}]} and its line feed, written
// straight from the records: the text the batch's value tree gives on one line.
std::string batch_line(std::span<const Item* const> items, const QueuePlaces& queues) {
  std::string line;
  line.reserve(96 + 640 * items.size());
  line += "{\"items\":[";
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i != 0) line += ',';
    append_item_line(line, *items[i]);
  }
  line += "],\"queues\":[";
  for (std::size_t q = 0; q < queues.size(); ++q) {
    const auto& [name, ids] = queues[q];
    if (q != 0) line += ',';
    line += "{\"name\":";
    json::append_string(line, name);
    line += ",\"ids\":[";
    for (std::size_t i = 0; i < ids.size(); ++i) {
      if (i != 0) line += ',';
      line += std::to_string(ids[i]);
    }
    line += "]}";
  }
  line += "]}\n";
  return line;
}

std::optional<AddedBatch> batch_from(const json::Value& value) {
  const json::Value* items = value.find("items");
  const json::Value* queues = value.find("queues");
  if (items == nullptr || items->kind() != json::Value::Kind::Array) return std::nullopt;
  AddedBatch batch;
  for (const auto& entry : items->items()) {
    auto item = read_item(entry);
    if (!item) return std::nullopt;
    batch.items.push_back(std::move(*item));
  }
  if (queues != nullptr && queues->kind() == json::Value::Kind::Array) {
    for (const auto& entry : queues->items()) {
      const json::Value* name = entry.find("name");
      const json::Value* ids = entry.find("ids");
      if (name == nullptr || name->as_string() == nullptr || ids == nullptr) continue;
      std::vector<std::uint64_t> numbers;
      for (const auto& id : ids->items())
        if (auto n = id.as_u64()) numbers.push_back(*n);
      batch.queues.emplace_back(*name->as_string(), std::move(numbers));
    }
  }
  return batch;
}

// What one batch file holds: the batches that read, and whether any of its text did not read.
struct FileBatches {
  std::vector<AddedBatch> batches;
  bool damaged = false;
};

// The batches of one file: one per line; a file of one batch over several lines (as earlier
// versions wrote them) reads too. A line that does not read (a batch cut short by a crash, whose
// senders were never told "ok", or text damaged since) marks the file damaged; the other lines
// still give their batches. The system's error when the file can't be read.
std::expected<FileBatches, std::error_code> read_batches(const fs::path& path) {
  auto bytes = detail::read_file(path);
  if (!bytes) return std::unexpected(bytes.error());
  FileBatches out;
  if (auto whole = json::parse(*bytes)) {
    if (auto batch = batch_from(*whole)) {
      out.batches.push_back(std::move(*batch));
    } else {
      out.damaged = true;
    }
    return out;
  }
  std::string_view rest(*bytes);
  while (!rest.empty()) {
    const auto end = rest.find('\n');
    const std::string_view line = rest.substr(0, end);
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    if (line.find_first_not_of(" \t\r") == std::string_view::npos) continue;
    auto value = json::parse(line);
    auto batch = value ? batch_from(*value) : std::nullopt;
    if (batch) {
      out.batches.push_back(std::move(*batch));
    } else {
      out.damaged = true;
    }
  }
  return out;
}

// A damaged batch file is renamed, not left for the next save to remove: the text that does not
// read may still hold downloads someone wants back. "downloads.added-3.json.damaged", or with a
// number before the suffix when a file of that name is there already. The new name no longer
// ends in ".json", so it is never read as a batch file again.
void set_aside(const fs::path& path, std::size_t good) {
  fs::path aside = path;
  aside += ".damaged";
  std::error_code ec;
  for (int n = 1; fs::symlink_status(aside, ec).type() != fs::file_type::not_found && n < 1000; ++n) {
    aside = path;
    aside += "." + std::to_string(n) + ".damaged";
  }
  fs::rename(path, aside, ec);
  const std::string what = good == 0 ? path.string() + " does not read as batches of downloads"
                                     : path.string() + " is damaged (" + std::to_string(good) +
                                           " batches in it read and were added back, the rest does not read)";
  if (ec) {
    logger().warn("{}; it could not be set aside: {}", what, ec.message());
    return;
  }
  logger().warn("{}; setting it aside as {}", what, aside.string());
}

std::expected<void, std::error_code> write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      return std::unexpected(n < 0 ? std::error_code(errno, std::system_category())
                                   : std::make_error_code(std::errc::io_error));
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

// A batch file's name is new (numbers are never used twice), so it is written in place, without
// the temporary file and rename that keep a reader from seeing an old file half replaced: a batch
// cut short does not parse, and its senders were never told "ok". Flushed with its folder; the
// descriptor stays open for the next batches.
std::expected<int, std::error_code> start_file(const fs::path& path, std::string_view bytes) {
  safe_save::SystemFileOps ops;
  const auto fd = ops.create_new(path);
  if (!fd) return std::unexpected(fd.error());
  std::error_code ec;
  if (auto written = write_all(*fd, bytes); !written) ec = written.error();
  if (!ec) ec = ops.sync(*fd);
  if (!ec) ec = ops.sync_folder(path.parent_path());
  if (ec) {
    ::close(*fd);
    (void)ops.remove(path);
    return std::unexpected(ec);
  }
  return *fd;
}

// One more batch at the end of the open file, flushed. On failure the file is cut back to what it
// held, so that no torn line sits before the batches of a later file.
std::error_code append_to(int fd, std::string_view bytes) {
  const off_t before = ::lseek(fd, 0, SEEK_END);
  if (before < 0) return {errno, std::system_category()};
  std::error_code ec;
  if (auto written = write_all(fd, bytes); !written) ec = written.error();
  if (!ec && ::fdatasync(fd) != 0) ec = {errno, std::system_category()};
  if (ec && ::ftruncate(fd, before) == 0) (void)::fdatasync(fd);
  return ec;
}

// The rows of one batch that `held` does not name yet, appended to the list with their queue
// places; `next_id` moves past them.
void add_back_batch(AddedBatch& batch, std::set<std::uint64_t>& held, ListFile& list, std::size_t& added) {
  std::set<std::uint64_t> taken;
  for (Item& item : batch.items) {
    if (!held.insert(item.id).second) continue;
    taken.insert(item.id);
    if (item.id >= list.next_id && item.id != std::numeric_limits<std::uint64_t>::max()) list.next_id = item.id + 1;
    list.items.push_back(std::move(item));
    ++added;
  }
  for (const auto& [name, ids] : batch.queues) {
    auto queue = std::ranges::find(list.queues, name, &Queue::name);
    // A list never saved with its queues (a first run killed before its first save) is given
    // them when the program starts; the places are kept under the queue's name till then.
    if (queue == list.queues.end() && list.queues.size() < 2) {
      list.queues.push_back(Queue{.name = name});
      queue = list.queues.end() - 1;
    }
    if (queue == list.queues.end()) continue;
    for (const auto id : ids)
      if (taken.contains(id) && std::ranges::find(queue->items, id) == queue->items.end()) queue->items.push_back(id);
  }
}

}  // namespace

std::expected<std::uint64_t, IoError> write_added_batch(const fs::path& list_path, const AddedBatch& batch) {
  std::vector<const Item*> items;
  items.reserve(batch.items.size());
  for (const Item& item : batch.items) items.push_back(&item);
  return write_added_batch(list_path, items, batch.queues);
}

std::expected<std::uint64_t, IoError> write_added_batch(const fs::path& list_path, std::span<const Item* const> items,
                                                        const QueuePlaces& queues) {
  const std::string line = batch_line(items, queues);
  // Held over the write: the step hands batches over one at a time, and a list copy taken meanwhile
  // must find the batch either whole in a file it covers or in one it does not.
  const std::lock_guard guard(g_numbers_lock);
  Numbers& n = numbers_of(list_path);
  if (n.open_fd >= 0) {
    if (const std::error_code ec = append_to(n.open_fd, line); ec) {
      close_open_file(n);
      return std::unexpected(IoError{ec, "cannot save " + batch_path(list_path, n.last).string() + ": " + ec.message()});
    }
    n.newest = std::max(n.newest, n.last);
    return n.last;
  }
  const std::uint64_t number = ++n.last;
  const fs::path path = batch_path(list_path, number);
  auto started = start_file(path, line);
  if (!started)
    return std::unexpected(IoError{started.error(), "cannot save " + path.string() + ": " + started.error().message()});
  n.open_fd = *started;
  n.newest = std::max(n.newest, number);
  return number;
}

std::uint64_t newest_added_batch(const fs::path& list_path) {
  const std::lock_guard guard(g_numbers_lock);
  const auto it = numbers().find(list_path);
  if (it == numbers().end()) return 0;
  // A copy taken now holds the batches so far: the next ones go to a file its save keeps.
  close_open_file(it->second);
  return it->second.newest;
}

void remove_added_batches(const fs::path& list_path, std::uint64_t newest) {
  if (newest == 0) return;
  for (const auto& [number, path] : batch_files(list_path)) {
    if (number > newest) break;
    std::error_code ec;
    fs::remove(path, ec);
    if (ec) logger().warn("cannot remove {}: {}", path.string(), ec.message());
  }
}

void add_back_batches(const fs::path& list_path, ListFile& list) {
  const auto found = batch_files(list_path);
  if (found.empty()) return;
  {
    // The list read now holds them all, so the first save of it removes them (a download the
    // user removes meanwhile must not come back at the next start).
    const std::lock_guard guard(g_numbers_lock);
    Numbers& n = numbers_of(list_path);
    n.last = std::max(n.last, found.rbegin()->first);
    n.newest = std::max(n.newest, found.rbegin()->first);
  }
  std::set<std::uint64_t> held;
  for (const Item& item : list.items) held.insert(item.id);
  std::size_t added = 0;
  for (const auto& [number, path] : found) {
    auto read = read_batches(path);
    if (!read) {
      // Something other than a batch file in its place (a FIFO, a device, a file larger than any
      // list) is kept like text that does not read.
      if (detail::not_list_file_error(read.error())) {
        set_aside(path, 0);
      } else {
        logger().warn("cannot read {}: {}; skipped", path.string(), read.error().message());
      }
      continue;
    }
    for (auto& batch : read->batches) add_back_batch(batch, held, list, added);
    if (read->damaged) set_aside(path, read->batches.size());
  }
  if (added > 0) logger().info("{} downloads handed over before the last save were added back", added);
}

}  // namespace store
