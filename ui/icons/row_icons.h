#pragma once
// The small icon of a list or tree row: a file type's picture, one of our small colour icons, or
// a theme icon with a small icon as its fallback, at a row position mirrored in a right-to-left UI.
#include <string>
#include <variant>

#include "ui/paint/primitives.h"

namespace icons {

struct SmallFileType {
  std::string extension;  // without the dot; may be empty
};
struct LargeFileType {
  std::string extension;
};
struct Category {
  std::string asset;  // a small icon's name ("zaro_cat_folder")
};
struct Themed {
  std::string id;        // a catalogue id ("cat-music")
  std::string fallback;  // a small icon's name
};
using RowIcon = std::variant<SmallFileType, LargeFileType, Category, Themed>;

// 32 points square for a large file type, else 16, with its top-left corner at (x, y).
void paint_row_icon(const paint::Painter& p, const RowIcon& icon, float x, float y);

}  // namespace icons
