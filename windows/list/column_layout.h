#pragma once
// The download list's columns: the live order, widths, visibility and sort of the list, and their
// stored form (the list file's `columns`), completed for layouts written before a column existed.
// UI thread.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "app/list/column_defaults.h"
#include "store/list_records.h"

namespace list {

inline constexpr std::size_t kColumns = app::kColumnCount;

struct ListView {
  std::vector<std::uint64_t> order{};
  std::array<float, kColumns> widths{};
  std::array<bool, kColumns> visible{};
  // The widths the user set (a divider dragged or double-clicked); the others are the program's,
  // fitted to what the UI language of the moment writes in the column.
  std::array<bool, kColumns> chosen{};
  std::uint64_t sort_column = 0;
  std::uint8_t sort_direction = 2;  // 0 or 1, 2 unsorted
  float scroll_x = 0;
  bool operator==(const ListView&) const = default;
};

[[nodiscard]] ListView default_columns();
// Restores a stored layout when, once completed, it names every column exactly once; otherwise
// the view keeps its defaults. A stored width that is missing, the column's design width or its
// entry of `also_programs` (the widths the program fitted in English, which older lists stored
// as if chosen) is the program's: the view keeps the width it had for that column. Any other is
// the user's.
void apply_layout(ListView& view, const std::optional<store::Layout>& stored,
                  std::span<const float> also_programs = {});
// The stored form: the program's widths as the design widths, so that they are fitted again for
// whatever language shows the list next.
[[nodiscard]] store::Layout current_layout(const ListView& view);
// Order, widths and visibility back to the defaults, scrolled to the left; the sort stays.
void reset_columns(ListView& view);

}  // namespace list
