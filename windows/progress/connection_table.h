#pragma once
// The boxed tables of the progress window: a header band with column captions and separators,
// 17-point rows under it, a fixed number of visible rows, wheel scrolling and a scroll bar when
// there are more. The download's connection list is one; the torrent tabs fill the same box
// with their own columns, optionally with a check box and the file's icon in the first column.
// Positions in points from the origin given. UI thread, inside the window's frame.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ui/dialog/dialog_runner.h"
#include "windows/progress/torrent_tab_rows.h"

namespace progress {

struct TableColumn {
  float offset = 0;
  std::string caption;  // translated
};

struct TableToggle {
  bool toggled = false;
  std::size_t row = 0;
};

// The generic table: the header band runs to 527. `checks`: one state per row for a check
// column (none: icons only).
TableToggle connection_table(dialog::BodyContext& b, float x, float y, std::string_view id_text,
                             std::uint64_t id_number, std::span<const TableColumn> columns,
                             std::span<const float> separators, std::span<const Row> rows, bool check_column,
                             std::optional<std::span<const bool>> checks, int visible_rows);

// The download's connection list at the body origin (header band to 510): "N.", "Downloaded",
// "Info".
void web_connection_list(dialog::BodyContext& b, std::span<const Row> rows);

}  // namespace progress
