#pragma once
// The list file's items read into records straight from the reader's events as the file's text is
// read (json::parse_streaming): no item stands as a tree, and an item's scalar members are read
// from the reader's text with no value made for them. An item in array form (older files) is read
// from its tree.

#include <cstddef>
#include <expected>
#include <optional>
#include <string_view>
#include <vector>

#include "core/json_record.h"
#include "core/json_value.h"
#include "store/internal/item_fields.h"
#include "store/list_records.h"

namespace store::detail {

class ItemReader final : public json::ElementReader {
 public:
  // `expected_items`: about how many items will come (room is made for them).
  explicit ItemReader(std::size_t expected_items);

  void begin_object() override;
  bool scalar(std::string_view key, const json::Scalar& value) override;
  void member(std::string_view key, json::Position key_at, json::Value&& value) override;
  void end_object(const json::Place& at) override;
  void element(json::Value&& tree) override;

  // Every item handed in, in order, or the first failure among them. Called once.
  [[nodiscard]] std::expected<std::vector<Item>, json::Error> finish();

 private:
  json::record::RecordFromMembers<Item, kItemFieldCount> record_;
  std::vector<Item> items_;
  std::optional<json::Error> failure_;  // the first item that failed
};

}  // namespace store::detail
