/*
 * Checks the three row builders against whole expected tables, so cell order, number texts and row
 * order are compared together.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "windows/progress/torrent_tab_rows.h"

namespace {

TEST(TorrentTabRows, FilesPartsAndLines) {
  // Covers the cases of the last cell: size 0 counts as complete without a division, 1024 of 2048
  // gives 50.0%, 1 of 3 is rounded to 33.3%, and an unselected file shows a word instead.
  const std::vector<progress::FileEntry> files{
      {.name = "empty.txt", .size = 0, .downloaded = 0, .selected = true},
      {.name = "half.bin", .size = 2048, .downloaded = 1024, .selected = true},
      {.name = "third.bin", .size = 3, .downloaded = 1, .selected = true},
      {.name = "skip.iso", .size = 1024, .downloaded = 0, .selected = false},
  };
  EXPECT_EQ(progress::file_rows(files), (std::vector<progress::Row>{{"empty.txt", "0 Bytes", "100.0%"},
                                                                    {"half.bin", "2.00 KB", "50.0%"},
                                                                    {"third.bin", "3 Bytes", "33.3%"},
                                                                    {"skip.iso", "1.00 KB", "Skipped"}}));
  // The second entry leaves out its text and byte counts, so these must come out as an empty cell
  // and two zero sizes.
  const std::vector<progress::PartEntry> parts{{.name = "a", .second = "b", .first_bytes = 1, .second_bytes = 2048},
                                               {.name = "c", .second = std::nullopt}};
  EXPECT_EQ(progress::part_rows(parts),
            (std::vector<progress::Row>{{"a", "b", "1 Bytes", "2.00 KB"}, {"c", "", "0 Bytes", "0 Bytes"}}));
  // An empty line still gets a row of its own.
  const std::vector<std::string> lines{"one", ""};
  EXPECT_EQ(progress::text_rows(lines), (std::vector<progress::Row>{{"one"}, {""}}));
}

}  // namespace
