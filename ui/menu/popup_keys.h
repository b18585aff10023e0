#pragma once
// The keys of an open popup level: the arrows, Home and End move the highlight over the rows that
// are not separators (disabled ones included), wrapping around; Enter or Space choose the
// highlighted enabled row; an access key highlights and chooses the first enabled row it marks;
// Escape dismisses; Left and Right ask for the neighbouring menu. Keys are handled in order and a
// key that ends the popup drops those after it. Pure; any thread.
#include <cstdint>
#include <optional>
#include <span>

#include "ui/menu/menu_row.h"
#include "ui/widgets/frame_input.h"

namespace chrome {

enum class KeyEnd : std::uint8_t { none, picked, dismissed, step };
struct KeyResult {
  KeyEnd end = KeyEnd::none;
  std::size_t row = 0;  // the chosen row
  int step = 0;         // -1 Left, +1 Right
  bool operator==(const KeyResult&) const = default;
};

// The first row that is not a separator; none in a level without one.
[[nodiscard]] std::optional<std::uint32_t> first_row(std::span<const MenuRow> rows);

// `hot`: the highlighted row, updated in place.
[[nodiscard]] KeyResult handle_popup_keys(std::span<const MenuRow> rows, std::span<const widgets::Key> keys,
                                          std::optional<std::uint32_t>& hot);

}  // namespace chrome
