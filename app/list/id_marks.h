#pragma once

#include <cstdint>
#include <vector>

namespace app {

// A set of download ids asked "is this one of them?" once per row of a long list: a bit per id over
// the span the ids cover when they lie close together (as a list's ids do), else a sorted search.
// Made and freed in a few blocks, where a tree or a hash set of a hundred thousand ids allocates
// and frees a node for each.
class IdMarks {
 public:
  IdMarks() = default;
  explicit IdMarks(std::vector<std::uint64_t> ids);

  [[nodiscard]] bool contains(std::uint64_t id) const {
    if (dense_) return id >= low_ && id - low_ < bits_.size() && bits_[id - low_];
    return binary_contains(id);
  }
  [[nodiscard]] bool empty() const { return count_ == 0; }
  // How many different ids it holds.
  [[nodiscard]] std::size_t size() const { return count_; }
  // Each id once, in no promised order.
  [[nodiscard]] const std::vector<std::uint64_t>& ids() const { return ids_; }

 private:
  [[nodiscard]] bool binary_contains(std::uint64_t id) const;

  std::vector<std::uint64_t> ids_;
  std::vector<bool> bits_;
  std::uint64_t low_ = 0;
  std::size_t count_ = 0;
  bool dense_ = false;
};

}  // namespace app
