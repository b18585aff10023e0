#include "store/internal/item_reader.h"

#include <utility>

#include "store/list_json.h"

namespace store::detail {

ItemReader::ItemReader(std::size_t expected_items) : record_(item_fields()) { items_.reserve(expected_items); }

// Once an item has failed, the rest are not read: the text is still read to its end, since a
// damaged text is named before a bad record in it.
void ItemReader::begin_object() {
  if (!failure_) record_.begin();
}

void ItemReader::member(std::string_view key, json::Position key_at, json::Value&& value) {
  if (!failure_) record_.member(key, key_at, value);
}

void ItemReader::end_object(json::Position at) {
  if (failure_) return;
  if (auto item = record_.end(at)) {
    items_.push_back(std::move(*item));
  } else {
    failure_ = std::move(item.error());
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
