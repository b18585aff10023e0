#pragma once
// The SVG pictures compiled into the program (generated from ui/icons/pictures/ at build time):
// the built-in icon set, the small colour icons of the rows and trees.
#include <cstddef>
#include <span>
#include <string_view>

namespace icons {

struct EmbeddedPicture {
  std::string_view file_name;  // "tb-stop-symbolic.svg"
  std::string_view svg;
};

// The built-in icon set's files, sorted by name.
[[nodiscard]] std::span<const EmbeddedPicture> builtin_set_pictures();
// The small colour icons, sorted by name.
[[nodiscard]] std::span<const EmbeddedPicture> small_icon_pictures();
// One-colour pictures by name that are no catalogue id ("computer.svg"), sorted by name.
[[nodiscard]] std::span<const EmbeddedPicture> named_pictures();

}  // namespace icons
