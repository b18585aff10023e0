#include "store/internal/item_reader.h"

#include <utility>

#include "store/list_json.h"

namespace store::detail {
namespace {

// Trees handed over together, and how many such batches may wait: the trees in flight stay few.
constexpr std::size_t kBatch = 256;
constexpr std::size_t kBatchesWaiting = 8;

}  // namespace

ItemReader::ItemReader(std::size_t expected_items, bool threaded) : threaded_(threaded) {
  items_.reserve(expected_items);
  if (threaded_) worker_ = std::thread([this] { run(); });
}

ItemReader::~ItemReader() {
  if (worker_.joinable()) (void)finish();
}

void ItemReader::add(json::Value&& tree) {
  batch_.push_back(std::move(tree));
  if (batch_.size() < kBatch) return;
  if (threaded_) {
    hand_over();
  } else {
    read(batch_);
  }
}

std::expected<std::vector<Item>, json::Error> ItemReader::finish() {
  if (threaded_) {
    if (!batch_.empty()) hand_over();
    {
      const std::lock_guard guard(lock_);
      done_ = true;
    }
    changed_.notify_all();
    if (worker_.joinable()) worker_.join();
  } else {
    read(batch_);
  }
  if (failure_) return std::unexpected(std::move(*failure_));
  return std::move(items_);
}

void ItemReader::read(std::vector<json::Value>& trees) {
  for (json::Value& tree : trees) {
    if (failure_) break;
    if (auto item = read_item(tree)) {
      items_.push_back(std::move(*item));
    } else {
      failure_ = std::move(item.error());
    }
  }
  trees.clear();
}

void ItemReader::hand_over() {
  std::unique_lock guard(lock_);
  changed_.wait(guard, [&] { return waiting_.size() < kBatchesWaiting; });
  waiting_.push_back(std::move(batch_));
  batch_ = {};
  batch_.reserve(kBatch);
  guard.unlock();
  changed_.notify_all();
}

void ItemReader::run() {
  for (;;) {
    std::vector<json::Value> trees;
    {
      std::unique_lock guard(lock_);
      changed_.wait(guard, [&] { return !waiting_.empty() || done_; });
      if (waiting_.empty()) return;
      trees = std::move(waiting_.front());
      waiting_.pop_front();
    }
    changed_.notify_all();
    read(trees);
  }
}

}  // namespace store::detail
