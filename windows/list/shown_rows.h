#pragma once
// The rows the download list shows: the current view's downloads, filtered and sorted, kept
// between frames as positions in the App's list and made again only when something they depend
// on changed. UI thread.

#include <cstdint>
#include <optional>
#include <set>
#include <vector>

#include "app/app.h"

namespace list {

class ShownRows {
 public:
  // Brings the rows up to date with the App; true when they were made again.
  bool refresh(const app::App& app);
  // Makes them again in the next refresh.
  void invalidate() { made_ = false; }

  [[nodiscard]] std::size_t size() const { return ids_.size(); }
  [[nodiscard]] const std::vector<std::uint64_t>& ids() const { return ids_; }
  // The App's entry of shown row `row` (valid until the App's list changes).
  [[nodiscard]] const app::ListEntry& entry(const app::App& app, std::size_t row) const { return app.items[at_[row]]; }
  // The downloads in any queue, as of the last refresh.
  [[nodiscard]] const std::set<std::uint64_t>& queued() const { return queued_; }
  // The shown row of a download, if it is shown.
  [[nodiscard]] std::optional<std::size_t> row_of(std::uint64_t id) const;

 private:
  [[nodiscard]] std::uint64_t fingerprint(const app::App& app) const;

  std::vector<std::uint64_t> ids_;
  std::vector<std::size_t> at_;  // index into App::items, row for row
  std::set<std::uint64_t> queued_;
  std::uint64_t fingerprint_ = 0;
  settings::View view_{};
  std::optional<store::Layout> columns_{};
  app::ColumnFilters filters_{};
  bool made_ = false;
};

}  // namespace list
