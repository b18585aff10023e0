#include "store/internal/item_reader.h"

#include "store/list_json.h"

namespace store::detail {
namespace {

// Addresses handed over together, and how many such batches may wait: the values in flight stay
// few.
constexpr std::size_t kBatch = 256;
constexpr std::size_t kBatchesWaiting = 8;

}  // namespace

ItemReader::ItemReader(std::size_t expected_items, bool threaded) : record_(item_fields()), threaded_(threaded) {
  items_.reserve(expected_items);
  if (threaded_) {
    batch_.reserve(kBatch);
    addresses_.reserve(expected_items);
    worker_ = std::thread([this] { run(); });
  }
}

ItemReader::~ItemReader() {
  if (worker_.joinable()) (void)finish();
}

// Once an item has failed, the rest are not read: the text is still read to its end, since a
// damaged text is named before a bad record in it.
void ItemReader::begin_object() {
  if (failure_) return;
  record_.begin(items_.emplace_back());
}

void ItemReader::member(std::string_view key, json::Position key_at, json::Value&& value) {
  if (failure_) return;
  if (threaded_ && key == "url") {
    if (record_.member_read_elsewhere(key, key_at)) {
      batch_.push_back(Address{items_.size() - 1, std::move(value)});
      if (batch_.size() == kBatch) hand_over();
    }
    return;
  }
  record_.member(key, key_at, value);
}

void ItemReader::end_object(json::Position at) {
  if (failure_) return;
  if (auto read = record_.end(at); !read) {
    failure_ = Failure{items_.size() - 1, std::move(read.error())};
    items_.pop_back();
  }
}

void ItemReader::element(json::Value&& tree) {
  if (failure_) return;
  if (auto item = read_item(tree)) {
    items_.push_back(std::move(*item));
  } else {
    failure_ = Failure{items_.size(), std::move(item.error())};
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
    // An item's address comes before its members after it: a bad address is the item's failure
    // even when a later member failed too.
    if (address_failure_ && (!failure_ || address_failure_->item <= failure_->item)) failure_ = std::move(address_failure_);
  }
  if (failure_) return std::unexpected(std::move(failure_->error));
  for (auto& [item, address] : addresses_) items_[item].url = std::move(address);
  return std::move(items_);
}

void ItemReader::hand_over() {
  std::unique_lock guard(lock_);
  changed_.wait(guard, [&] { return waiting_.size() < kBatchesWaiting; });
  waiting_.push_back(std::move(batch_));
  guard.unlock();
  changed_.notify_all();
  batch_ = {};
  batch_.reserve(kBatch);
}

void ItemReader::run() {
  for (;;) {
    std::vector<Address> batch;
    {
      std::unique_lock guard(lock_);
      changed_.wait(guard, [&] { return !waiting_.empty() || done_; });
      if (waiting_.empty()) return;
      batch = std::move(waiting_.front());
      waiting_.pop_front();
    }
    changed_.notify_all();
    if (address_failure_) continue;
    for (Address& a : batch) {
      auto address = read_url(a.value);
      if (!address) {
        address_failure_ = Failure{a.item, std::move(address.error())};
        break;
      }
      addresses_.emplace_back(a.item, std::move(*address));
    }
  }
}

}  // namespace store::detail
