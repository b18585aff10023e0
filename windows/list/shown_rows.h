#pragma once
// The rows the download list shows: the current view's downloads, filtered and sorted, kept
// between frames as positions in the App's list and made again only when something they depend
// on changed. UI thread.

#include <cstdint>
#include <optional>
#include <vector>

#include "app/app.h"
#include "app/list/id_marks.h"
#include "app/list/sort_keys.h"

namespace list {

class ShownRows {
 public:
  // Brings the rows up to date with the App; true when they were made again.
  bool refresh(const app::App& app);
  // Whether the last refresh found the downloads themselves changed (added, removed, renamed,
  // finished, moved between queues...), not only the view, sort, filters or the bytes and speeds
  // of running ones: what the list keeps of each download's texts is stale then.
  [[nodiscard]] bool entries_changed() const { return entries_changed_; }
  // Makes them again in the next refresh.
  void invalidate() { made_ = false; }

  [[nodiscard]] std::size_t size() const { return ids_.size(); }
  [[nodiscard]] const std::vector<std::uint64_t>& ids() const { return ids_; }
  // The App's entry of shown row `row` (valid until the App's list changes).
  [[nodiscard]] const app::ListEntry& entry(const app::App& app, std::size_t row) const { return app.items[at_[row]]; }
  // The downloads in any queue, as of the last refresh.
  [[nodiscard]] const app::IdMarks& queued() const { return queued_; }
  // The shown row of a download, if it is shown.
  [[nodiscard]] std::optional<std::size_t> row_of(std::uint64_t id) const;
  // Whether a download is shown (a look-up kept while the same downloads are shown).
  [[nodiscard]] bool shows(std::uint64_t id) const;
  // Whether the last refresh that made the rows again changed which downloads they are (not only
  // their order).
  [[nodiscard]] bool shown_changed() const { return shown_changed_; }

 private:
  // What the order and filters read of the downloads: of the entries themselves, and of the
  // running ones' live fields when the sort or a filter reads them (0 otherwise).
  struct Prints {
    std::uint64_t entries = 0, live = 0;
    std::uint64_t queues = 0;  // the queues' members, also part of `entries`
    bool operator==(const Prints&) const = default;
  };
  [[nodiscard]] Prints fingerprint(const app::App& app) const;

  std::vector<std::uint64_t> ids_;
  std::vector<std::size_t> at_;  // index into App::items, row for row
  // The rows in view in list order (index into App::items) and their ids, before the sort.
  std::vector<std::size_t> listed_at_;
  std::vector<std::uint64_t> listed_ids_;
  app::IdMarks queued_;
  app::SortKeys keys_;  // the costly parts of the sort keys, from one sort to the next
  Prints fingerprint_{};
  settings::View view_{};
  std::vector<bool> visible_{};
  std::optional<std::pair<std::uint64_t, bool>> sort_{};
  app::ColumnFilters filters_{};
  bool made_ = false;
  bool entries_changed_ = false;
  bool shown_changed_ = false;
  // The shown ids, made at the first look-up after a change.
  mutable std::optional<app::IdMarks> shown_marks_;
};

}  // namespace list
