#pragma once
// The download list's column layout as a new list has it, and the column commands of the list's
// header menu on the App's stored layout. UI thread.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "store/list_records.h"

namespace app {

struct App;

// File Name, Q, Size, Status, Time left, Transfer rate, Last Try Date, Description, Added, Source,
// Peers, Share ratio: the ids 0 to 11.
inline constexpr std::size_t kColumnCount = 12;
// Source, File Name, Q, Size, Status, Time left, Transfer rate, Peers, Share ratio, Last Try
// Date, Added, Description.
inline constexpr std::array<std::uint64_t, kColumnCount> kDefaultColumnOrder = {9, 0, 1, 2, 3, 4, 5, 10, 11, 6, 8, 7};
// Points, by column id.
inline constexpr std::array<float, kColumnCount> kDefaultColumnWidths = {150, 20, 75, 65, 75, 95, 65, 200, 145, 62, 64, 92};
inline constexpr float kMinColumnWidth = 16;

[[nodiscard]] store::Layout default_column_layout();

// Shows or hides a column (the file name always stays); another id changes nothing.
void toggle_column(App& app, std::uint64_t column);
// Order, widths and visibility back to a new list's; the sort stays.
void reset_column_layout(App& app);
// Sorted by `column` ascending, or not sorted without one.
void arrange_list(App& app, std::optional<std::uint64_t> column);
// Every column filter removed.
void clear_column_filters(App& app);

}  // namespace app
