#pragma once
// The selected downloads: their ids in the order they were selected, each once. Actions on several
// downloads take their targets in this order. UI thread.

#include <cstdint>
#include <initializer_list>
#include <span>
#include <unordered_set>
#include <vector>

namespace app {

class Selection {
 public:
  Selection() = default;
  Selection(std::initializer_list<std::uint64_t> ids) { assign(ids); }
  explicit Selection(std::span<const std::uint64_t> ids) { assign(ids); }

  // Appends `id` unless it is selected already; true when it was appended.
  bool insert(std::uint64_t id);
  // Removes `id`; the count removed (0 or 1).
  std::size_t erase(std::uint64_t id);
  void clear();

  [[nodiscard]] bool contains(std::uint64_t id) const { return members_.contains(id); }
  [[nodiscard]] std::size_t size() const { return order_.size(); }
  [[nodiscard]] bool empty() const { return order_.empty(); }
  [[nodiscard]] const std::vector<std::uint64_t>& ids() const { return order_; }
  [[nodiscard]] auto begin() const { return order_.begin(); }
  [[nodiscard]] auto end() const { return order_.end(); }

  // The same ids in the same order.
  bool operator==(const Selection& other) const { return order_ == other.order_; }

 private:
  template <class Ids>
  void assign(const Ids& ids) {
    clear();
    for (const std::uint64_t id : ids) insert(id);
  }

  std::vector<std::uint64_t> order_;
  std::unordered_set<std::uint64_t> members_;
};

}  // namespace app
