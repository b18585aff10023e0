#pragma once
// The rows area of the download list: the rows in view with their icons, cells, selection and
// grid, the pointer (clicks, double clicks, context clicks, the rubber band), the wheel, the
// scroll-to request, a node per row (and for up to 300 rows around the view) and the tooltips of
// cut cells. UI thread.

#include "windows/list/list_pass.h"

namespace list {

// The rows a rubber band from content y `a` to `b` covers, for `rows` rows `row_h` high. Pure.
[[nodiscard]] std::vector<std::size_t> band_rows(float a, float b, float row_h, std::size_t rows);
// The first and one-past-last row given nodes when `rows` rows are listed, `first` is the top
// row and `visible` rows show: all rows up to 300, else a window of 300 around the view. Pure.
[[nodiscard]] std::pair<std::size_t, std::size_t> node_window(std::size_t rows, std::size_t first, std::size_t visible);

// What a cell of column `column` shows: its text with the direction isolate the column asks for
// (a file name, a date or a number reads left to right inside a right-to-left line). Pure.
[[nodiscard]] std::string shown_cell(std::size_t column, const std::string& text);

void list_rows(ListPass& pass);

}  // namespace list
