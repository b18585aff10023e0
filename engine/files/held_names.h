#pragma once
// Names in a download's target folder that its caller holds for other downloads that have
// written nothing yet (a failed or waiting row of its list): a search for a free name passes over
// them as over taken ones. One list is shared by every download started while the folder's names
// stay the same, so a burst of a thousand downloads into one folder makes it once, not a thousand
// times; each download passes over its own entry.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace download {

struct HeldNames {
  // Never changed once made: every download that shares it reads it from its own thread.
  std::shared_ptr<const std::vector<std::string>> names{};
  // The asking download's own entry in `names`, which it does not hold against itself.
  std::size_t own = kNone;

  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

  [[nodiscard]] bool empty() const;
  [[nodiscard]] bool holds(std::string_view name) const;
};

}  // namespace download
