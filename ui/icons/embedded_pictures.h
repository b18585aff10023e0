#pragma once
// The pictures compiled into the program (generated from ui/icons/pictures/ at build time): our
// own one-colour drawings, the six built-in icon sets, the small colour icons of the rows and trees.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace icons {

struct EmbeddedPicture {
  std::string_view file_name;  // "tb-stop-symbolic.svg"
  std::string_view svg;
};

// One picture of a built-in icon set: the set's name, the pixel size it is listed at, its file
// name ("tb-stop-symbolic.svg", "ft-pdf.png") and its bytes.
struct EmbeddedSetPicture {
  std::string_view set;
  std::uint32_t size = 0;
  std::string_view file_name;
  std::span<const std::uint8_t> bytes;
};

// The six built-in icon sets' pictures, sorted by set, size and name.
[[nodiscard]] std::span<const EmbeddedSetPicture> icon_set_pictures();
// Our own one-colour drawings of every catalogue id, sorted by name.
[[nodiscard]] std::span<const EmbeddedPicture> builtin_set_pictures();
// The small colour icons, sorted by name.
[[nodiscard]] std::span<const EmbeddedPicture> small_icon_pictures();
// One-colour pictures by name that are no catalogue id ("computer.svg"), sorted by name.
[[nodiscard]] std::span<const EmbeddedPicture> named_pictures();

}  // namespace icons
