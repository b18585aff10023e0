#pragma once
// The list file's item trees read into items as the file's text is read. For a long list this runs
// on a thread of its own, beside the reading of the text, in the order the trees come: the records'
// reading (their addresses above all) costs about as much as the text's.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <expected>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "core/json_value.h"
#include "store/list_records.h"

namespace store::detail {

class ItemReader {
 public:
  // `expected_items`: about how many items will come (room is made for them); `threaded`: read
  // them on a thread of its own.
  ItemReader(std::size_t expected_items, bool threaded);
  ~ItemReader();
  ItemReader(const ItemReader&) = delete;
  ItemReader& operator=(const ItemReader&) = delete;

  void add(json::Value&& tree);
  // Every item handed in, in order, or the first failure among them. Called once.
  [[nodiscard]] std::expected<std::vector<Item>, json::Error> finish();

 private:
  void read(std::vector<json::Value>& trees);
  void hand_over();
  void run();

  std::vector<Item> items_;
  std::optional<json::Error> failure_;
  std::vector<json::Value> batch_;
  bool threaded_;
  std::mutex lock_;
  std::condition_variable changed_;
  std::deque<std::vector<json::Value>> waiting_;
  bool done_ = false;
  std::thread worker_;
};

}  // namespace store::detail
