#include "store/internal/item_reader.h"

#include "store/list_json.h"

namespace store::detail {

ItemReader::ItemReader(std::size_t expected_items) : record_(item_fields()) { items_.reserve(expected_items); }

// Once an item has failed, the rest are not read: the text is still read to its end, since a
// damaged text is named before a bad record in it.
void ItemReader::begin_object() {
  if (failure_) return;
  record_.begin(items_.emplace_back());
}

bool ItemReader::scalar(std::string_view key, const json::Scalar& value) {
  if (failure_) return true;
  return record_.scalar(key, value);
}

void ItemReader::member(std::string_view key, json::Position key_at, json::Value&& value) {
  if (failure_) return;
  record_.member(key, key_at, value);
}

void ItemReader::end_object(const json::Place& at) {
  if (failure_) return;
  if (auto read = record_.end(at); !read) {
    failure_ = std::move(read.error());
    items_.pop_back();
  }
}

void ItemReader::element(json::Value&& tree) {
  if (failure_) return;
  if (auto item = read_item(tree)) {
    items_.push_back(std::move(*item));
  } else {
    failure_ = std::move(item.error());
  }
}

std::expected<std::vector<Item>, json::Error> ItemReader::finish() {
  if (failure_) return std::unexpected(std::move(*failure_));
  return std::move(items_);
}

}  // namespace store::detail
