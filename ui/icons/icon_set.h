#pragma once
// An icon set: the pictures of catalogue ids at their sizes, and the rule that picks the picture
// for a size. A set is built whole, then shared read-only between threads.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace themeicons {

using Bytes = std::shared_ptr<const std::vector<std::uint8_t>>;

enum class PictureKind : std::uint8_t { svg = 0, png = 1 };

// Which requested sizes a picture serves, as an icon theme's folder says: a fixed picture its own
// size, a scalable one min..max, a threshold one size +- threshold.
enum class SizeRule : std::uint8_t { fixed, scalable, threshold };
struct SizeRange {
  SizeRule rule = SizeRule::fixed;
  std::uint32_t min = 0, max = 0, threshold = 2;
};

struct IconImage {
  Bytes bytes;
  PictureKind kind = PictureKind::svg;
  bool monochrome = false;  // a one-colour picture, recoloured to the theme's colour at use
  SizeRange range;          // filled in by the set's maker
};

struct IconKey {
  std::string id;
  std::uint32_t size = 0;
  bool operator==(const IconKey&) const = default;
};
struct IconKeyHash {
  std::size_t operator()(const IconKey& k) const noexcept;
};
using IconSet = std::unordered_map<IconKey, IconImage, IconKeyHash>;

// One file of a set's list: its name ("ui-to-tray-symbolic.png"), pixel size and bytes.
struct IconSetFile {
  std::string name;
  std::uint32_t size = 0;
  Bytes bytes;
};

// An icon's PNG is at most this many pixels on a side (icons are drawn at 48 at most, times the zoom).
inline constexpr int kMaxIconSide = 512;

// Files whose stem (less "-symbolic") is no catalogue id, whose extension (any case) is not svg or
// png, or a PNG whose header claims more than kMaxIconSide on a side, are skipped. A symbolic PNG is whitened and monochrome; an SVG is monochrome when
// symbolic or when `all_tintable`. Under one key a monochrome picture is never replaced by a
// full-colour one; otherwise the later file wins. A PNG serves its own size, an SVG any size.
[[nodiscard]] IconSet index_icon_set(std::vector<IconSetFile> files, bool all_tintable);
// One file by the same rules, serving the sizes `range` says (an icon theme folder's) when given.
// False when the file was skipped.
bool index_icon_file(IconSet& set, const IconSetFile& file, bool all_tintable,
                     const std::optional<SizeRange>& range = std::nullopt);

// Whether `image` serves `size`, and how far it lies from it when not (an icon theme's rules).
[[nodiscard]] bool serves_size(const SizeRange& range, std::uint32_t size, float wanted);
[[nodiscard]] float size_distance(const SizeRange& range, std::uint32_t size, float wanted);

// The picture of `id` for a square of `wanted` pixels: the smallest size that serves it, else the
// nearest; none when the set lacks the id.
[[nodiscard]] std::optional<std::pair<std::uint32_t, IconImage>> pick_icon_size(const IconSet& set,
                                                                               std::string_view id, float wanted);

}  // namespace themeicons
