#pragma once
// The downloads the download limit holds back, in the order they were held: each once, and asked
// about in constant time (a resume of a hundred thousand while the limit is reached asks once per
// download).

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <unordered_set>
#include <vector>

namespace app {

class HeldBack {
 public:
  HeldBack() = default;
  HeldBack(std::initializer_list<std::uint64_t> ids) {
    for (const auto id : ids) push_back(id);
  }
  // Holds `id` back unless it is held already.
  void push_back(std::uint64_t id) {
    if (held_.insert(id).second) order_.push_back(id);
  }
  // Lets `id` go; whether it was held.
  bool erase(std::uint64_t id) {
    if (held_.erase(id) == 0) return false;
    std::erase(order_, id);
    return true;
  }
  [[nodiscard]] bool contains(std::uint64_t id) const { return held_.contains(id); }
  [[nodiscard]] bool empty() const { return order_.empty(); }
  [[nodiscard]] std::size_t size() const { return order_.size(); }
  [[nodiscard]] auto begin() const { return order_.begin(); }
  [[nodiscard]] auto end() const { return order_.end(); }
  friend bool operator==(const HeldBack& held, const std::vector<std::uint64_t>& ids) { return held.order_ == ids; }

 private:
  std::vector<std::uint64_t> order_;
  std::unordered_set<std::uint64_t> held_;
};

}  // namespace app
