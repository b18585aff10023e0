/*
 * Turns plain entries into table cells, already translated and formatted, in the order the entries
 * came. Row i belongs to entry i, so a caller can use a row number as an index into its own list.
 */
#include "windows/progress/torrent_tab_rows.h"

#include <algorithm>

#include "texts/number_texts.h"
#include "texts/ui_language.h"

namespace progress {

std::vector<Row> file_rows(std::span<const FileEntry> files) {
  std::vector<Row> rows;
  rows.reserve(files.size());
  for (const auto& file : files) {
    std::string state;
    if (!file.selected) {
      state = i18n::tr("Skipped");
    } else {
      // An empty file counts as complete, which avoids dividing 0 by 0. The downloaded count is
      // capped at the size, so the fraction stays at or below 1.
      const double fraction =
          file.size == 0 ? 1.0 : static_cast<double>(std::min(file.downloaded, file.size)) / static_cast<double>(file.size);
      state = i18n::format_percent(fraction, 1);
    }
    rows.push_back(Row{file.name, i18n::format_size(file.size), std::move(state)});
  }
  return rows;
}

std::vector<Row> part_rows(std::span<const PartEntry> parts) {
  std::vector<Row> rows;
  rows.reserve(parts.size());
  for (const auto& part : parts)
    rows.push_back(Row{part.name, part.second.value_or(std::string()), i18n::format_size(part.first_bytes),
                       i18n::format_size(part.second_bytes)});
  return rows;
}

std::vector<Row> text_rows(std::span<const std::string> lines) {
  std::vector<Row> rows;
  rows.reserve(lines.size());
  for (const auto& line : lines) rows.push_back(Row{line});
  return rows;
}

}  // namespace progress
