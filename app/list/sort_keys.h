#pragma once
// The list's sort keys as one unsigned number per row, and the rows put in order by them with a
// stable radix sort. The costly parts of a key (a text folded to lower case and ranked among the
// others, a time read from its text) are kept between sorts and made again only when the texts
// changed, so sorting a long list costs a pass over it and a few passes of the radix sort. UI thread.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/list/id_marks.h"
#include "app/list/rows_in_order.h"

namespace app {

// A float's place in the IEEE total order (the order std::strong_order gives): -NaN first, -0
// before +0, +NaN last.
[[nodiscard]] std::uint64_t total_order_bits(double value);

// The positions 0..n-1 of `keys` ordered by their keys, smallest first; equal keys keep the order
// of their positions.
[[nodiscard]] std::vector<std::uint32_t> stable_order(std::span<const std::uint64_t> keys);

class SortKeys {
 public:
  // The key of each of `rows` (entries of `app.items`) for `column`: the order of the keys is the
  // order of `sort_key` (its number first, then its text), reversed when not `ascending`.
  // `texts_print` stands for the names and descriptions of all the App's entries in list order
  // (the caller's fold of them): the texts' ranks are kept while it stays the same; without one
  // they are made for this call.
  [[nodiscard]] std::vector<std::uint64_t> keys(const App& app, std::span<const ListEntry* const> rows,
                                                ListColumn column, bool ascending,
                                                const IdMarks& queued,
                                                std::optional<std::uint64_t> texts_print);

 private:
  // The folded texts of one text column ranked, entry by entry of the App's list, and the print
  // they were made under.
  struct Ranks {
    std::optional<std::uint64_t> print;
    std::vector<std::uint32_t> rank;
  };
  // A time read from its text, entry by entry, with the text.
  struct Stamp {
    std::optional<std::string> text;
    double seconds = 0;
  };
  const std::vector<std::uint32_t>& ranks(const App& app, ListColumn column, std::optional<std::uint64_t> print);

  Ranks names_, descriptions_;
  std::vector<Stamp> last_tries_, added_;
};

}  // namespace app
