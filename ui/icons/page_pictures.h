#pragma once
// The pictures at the head of the Options pages, numbered after the toolbar buttons' (12..22):
// line drawings on a 24-unit grid, stroked the way the toolbar's built-in pictures are.
#include <string_view>

namespace icons {

inline constexpr int kFirstPagePicture = 12;
inline constexpr int kLastPagePicture = 22;

[[nodiscard]] constexpr bool is_page_picture(int number) {
  return number >= kFirstPagePicture && number <= kLastPagePicture;
}

// The picture's short name (its texture name part) and its strokes; empty outside 12..22.
[[nodiscard]] std::string_view page_picture_name(int number);
[[nodiscard]] std::string_view page_picture_drawing(int number);

}  // namespace icons
