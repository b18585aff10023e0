#pragma once
// The list file's items read into records straight from the reader's events as the file's text is
// read (json::parse_streaming): no item stands as a tree. An item in array form (older files) is
// read from its tree. For a long list the items' addresses are read on a thread of their own,
// beside the text: they cost about a third of the whole.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <expected>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "core/json_record.h"
#include "core/json_value.h"
#include "core/url.h"
#include "store/internal/item_fields.h"
#include "store/list_records.h"

namespace store::detail {

class ItemReader final : public json::ElementReader {
 public:
  // `expected_items`: about how many items will come (room is made for them); `threaded`: read
  // their addresses on a thread of their own.
  ItemReader(std::size_t expected_items, bool threaded);
  ~ItemReader() override;
  ItemReader(const ItemReader&) = delete;
  ItemReader& operator=(const ItemReader&) = delete;

  void begin_object() override;
  void member(std::string_view key, json::Position key_at, json::Value&& value) override;
  void end_object(json::Position at) override;
  void element(json::Value&& tree) override;

  // Every item handed in, in order, or the first failure among them. Called once.
  [[nodiscard]] std::expected<std::vector<Item>, json::Error> finish();

 private:
  struct Address {
    std::size_t item = 0;
    json::Value value;
  };
  struct Failure {
    std::size_t item = 0;
    json::Error error;
  };

  void hand_over();
  void run();

  json::record::RecordFromMembers<Item, kItemFieldCount> record_;
  std::vector<Item> items_;
  std::optional<Failure> failure_;  // the first item that failed, its address aside
  bool threaded_;
  std::vector<Address> batch_;
  // Shared with the addresses' thread.
  std::mutex lock_;
  std::condition_variable changed_;
  std::deque<std::vector<Address>> waiting_;
  bool done_ = false;
  // The addresses' thread's own: what it read, in the items' order, and its first failure.
  std::vector<std::pair<std::size_t, url::Url>> addresses_;
  std::optional<Failure> address_failure_;
  std::thread worker_;
};

}  // namespace store::detail
