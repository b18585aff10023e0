#include "store/added_journal.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <map>
#include <mutex>
#include <set>

#include "app/settings/settings_json.h"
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
// save never takes a batch of this run that the save does not hold. Kept per list file.
struct Numbers {
  bool scanned = false;
  std::uint64_t last = 0;    // the highest number used or found
  std::uint64_t newest = 0;  // the highest number a list copy taken now holds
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

json::Value batch_value(const AddedBatch& batch) {
  std::vector<json::Value> items;
  items.reserve(batch.items.size());
  for (const Item& item : batch.items) items.push_back(item_value(item));
  std::vector<json::Value> queues;
  for (const auto& [name, ids] : batch.queues) {
    std::vector<json::Value> numbers;
    for (const auto id : ids) numbers.push_back(json::Value::number(std::to_string(id), {}));
    queues.push_back(json::Value::object({json::Member{.key = "name", .value = json::Value::string(name, {})},
                                          json::Member{.key = "ids", .value = json::Value::array(std::move(numbers), {})}},
                                         {}));
  }
  return json::Value::object({json::Member{.key = "items", .value = json::Value::array(std::move(items), {})},
                              json::Member{.key = "queues", .value = json::Value::array(std::move(queues), {})}},
                             {});
}

std::optional<AddedBatch> read_batch(const fs::path& path) {
  auto bytes = detail::read_file(path);
  if (!bytes) return std::nullopt;
  auto value = json::parse(*bytes);
  if (!value) return std::nullopt;
  const json::Value* items = value->find("items");
  const json::Value* queues = value->find("queues");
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

// A batch's name is new (numbers are never used twice), so it is written in place, without the
// temporary file and rename that keep a reader from seeing an old file half replaced: a batch cut
// short does not parse, and its senders were never told "ok". Flushed with its folder.
std::expected<void, IoError> write_new_file(const fs::path& path, std::string_view bytes) {
  safe_save::SystemFileOps ops;
  const auto failure = [&](std::error_code ec) {
    return std::unexpected(IoError{ec, "cannot save " + path.string() + ": " + ec.message()});
  };
  const auto fd = ops.create_new(path);
  if (!fd) return failure(fd.error());
  std::error_code ec;
  while (!bytes.empty()) {
    const ssize_t n = ::write(*fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ec = n < 0 ? std::error_code(errno, std::system_category()) : std::make_error_code(std::errc::io_error);
      break;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  if (!ec) ec = ops.sync(*fd);
  ::close(*fd);
  if (!ec) ec = ops.sync_folder(path.parent_path());
  if (ec) {
    (void)ops.remove(path);
    return failure(ec);
  }
  return {};
}

}  // namespace

std::expected<std::uint64_t, IoError> write_added_batch(const fs::path& list_path, const AddedBatch& batch) {
  std::uint64_t number = 0;
  {
    const std::lock_guard guard(g_numbers_lock);
    number = ++numbers_of(list_path).last;
  }
  if (auto saved = write_new_file(batch_path(list_path, number), settings::pretty_text(batch_value(batch)) + "\n");
      !saved)
    return std::unexpected(std::move(saved.error()));
  const std::lock_guard guard(g_numbers_lock);
  Numbers& n = numbers_of(list_path);
  n.newest = std::max(n.newest, number);
  return number;
}

std::uint64_t newest_added_batch(const fs::path& list_path) {
  const std::lock_guard guard(g_numbers_lock);
  const auto it = numbers().find(list_path);
  return it == numbers().end() ? 0 : it->second.newest;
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
    auto batch = read_batch(path);
    if (!batch) {
      logger().warn("{} does not read as a batch of downloads; skipped", path.string());
      continue;
    }
    std::set<std::uint64_t> taken;
    for (Item& item : batch->items) {
      if (!held.insert(item.id).second) continue;
      taken.insert(item.id);
      if (item.id >= list.next_id && item.id != std::numeric_limits<std::uint64_t>::max()) list.next_id = item.id + 1;
      list.items.push_back(std::move(item));
      ++added;
    }
    for (const auto& [name, ids] : batch->queues) {
      const auto queue = std::ranges::find(list.queues, name, &Queue::name);
      if (queue == list.queues.end()) continue;
      for (const auto id : ids)
        if (taken.contains(id) && std::ranges::find(queue->items, id) == queue->items.end()) queue->items.push_back(id);
    }
  }
  if (added > 0) logger().info("{} downloads handed over before the last save were added back", added);
}

}  // namespace store
