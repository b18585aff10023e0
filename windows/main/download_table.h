#pragma once
// The download list as a plain table: name, size, status and progress, one line per download in
// list order. Each row records a node (role "list option", the file name as its name, the other
// columns as its value, tab-separated) so that tests and assistive tools can read the list.
#include <cstdint>
#include <string>
#include <vector>

namespace app {
struct App;
}
namespace text {
class TextPainter;
}

namespace mainwin {

struct TableRow {
  std::uint64_t id = 0;
  std::string name, size, status, progress;
  bool selected = false;  // the row is in the App's selection
  bool operator==(const TableRow&) const = default;
};

// The rows' texts in the current UI language.
[[nodiscard]] std::vector<TableRow> table_rows(const app::App& app);
// "<size>\t<status>\t<progress>": a row node's value.
[[nodiscard]] std::string row_value(const TableRow& row);

// Draws the table into the current toolkit window from its cursor to its bottom right corner;
// the rows scroll. `row_height` in pixels. UI thread, inside the frame.
void draw_download_table(const std::vector<TableRow>& rows, text::TextPainter& painter, float row_height);

}  // namespace mainwin
