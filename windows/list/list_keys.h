#pragma once
// The row a navigation key of the download list moves to: arrows, Page Up and Down, Home and End,
// from the cursor, in pages of whole rows. Pure.

#include <cstddef>
#include <optional>

#include "ui/widgets/frame_input.h"

namespace list {

struct RowsInView {
  std::size_t first = 0;  // the first row shown
  std::size_t page = 1;   // rows a page key moves by, at least 1
  std::size_t count = 0;  // rows of the list
};

// None for a key that does not move, or without rows.
[[nodiscard]] std::optional<std::size_t> key_target(widgets::Key key, std::optional<std::size_t> cursor,
                                                    const RowsInView& view);

}  // namespace list
