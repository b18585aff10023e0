/*
 * Builds icon sets from named files and chooses the picture to draw at a wanted size. Indexing
 * cuts a file name down to its catalogue id, takes kind and served sizes from the extension or the
 * given range, and stores the picture under id and size. Picking asks serves_size first and falls
 * back on size_distance, so those two must read a SizeRange alike. Nothing here takes a lock.
 */
#include "ui/icons/icon_set.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "ui/icons/icon_catalogue.h"
#include "ui/icons/icon_recolour.h"
#include "ui/paint/picture_size.h"

namespace themeicons {
namespace {

constexpr std::string_view kSymbolic = "-symbolic";
// An SVG of the built-in lists rasterises cleanly at any size the window asks for.
constexpr std::uint32_t kLargestSvg = 512;

// Touches A to Z only, so the process's locale cannot change which extensions are recognised.
std::string ascii_lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

}  // namespace

// Standard libraries often hash an integer to itself; the multiplication spreads small sizes such
// as 16 and 32 over the high bits before they are mixed with the id's hash.
std::size_t IconKeyHash::operator()(const IconKey& k) const noexcept {
  return std::hash<std::string>{}(k.id) ^ (std::hash<std::uint32_t>{}(k.size) * 0x9E3779B97F4A7C15ull);
}

// True means the file was recognised, even when a monochrome picture already held under the key
// keeps its place.
bool index_icon_file(IconSet& set, const IconSetFile& file, bool all_tintable, const std::optional<SizeRange>& range) {
  const std::string_view name = file.name;
  const auto dot = name.rfind('.');
  if (dot == std::string_view::npos) return false;
  std::string_view stem = name.substr(0, dot);
  const std::string extension = ascii_lower(name.substr(dot + 1));
  bool symbolic = false;
  // "ui-to-tray-symbolic" becomes "ui-to-tray" before the catalogue is asked, so both drawings of
  // an icon share one key.
  if (stem.size() >= kSymbolic.size() && stem.ends_with(kSymbolic)) {
    stem.remove_suffix(kSymbolic.size());
    symbolic = true;
  }
  if (!is_catalogue_id(stem)) return false;
  IconImage image;
  if (extension == "png") {
    // A picture claiming more pixels than any icon needs is not kept (nor ever decoded).
    const auto claimed = file.bytes ? paint::raster_picture_size(*file.bytes) : std::nullopt;
    // A PNG whose header yields no size passes this test.
    if (claimed && (claimed->width > kMaxIconSide || claimed->height > kMaxIconSide)) return false;
    image.kind = PictureKind::png;
    image.bytes = symbolic ? whiten_symbolic_png(file.bytes) : file.bytes;
    image.monochrome = symbolic;
    image.range = range.value_or(SizeRange{SizeRule::fixed, file.size, file.size, 0});
  } else if (extension == "svg") {
    image.kind = PictureKind::svg;
    image.bytes = file.bytes;
    // all_tintable reaches SVGs only; a PNG without the suffix keeps its colours.
    image.monochrome = symbolic || all_tintable;
    image.range = range.value_or(SizeRange{SizeRule::scalable, 1, kLargestSvg, 0});
  } else {
    return false;
  }
  IconKey key{std::string(stem), file.size};
  auto it = set.find(key);
  // With a symbolic and a plain file of one id and size, the symbolic one stays whichever order
  // they come in.
  if (it != set.end() && it->second.monochrome && !image.monochrome) return true;
  set.insert_or_assign(std::move(key), std::move(image));
  return true;
}

IconSet index_icon_set(std::vector<IconSetFile> files, bool all_tintable) {
  IconSet set;
  for (const IconSetFile& file : files) index_icon_file(set, file, all_tintable);
  return set;
}

bool serves_size(const SizeRange& range, std::uint32_t size, float wanted) {
  switch (range.rule) {
    case SizeRule::fixed: return wanted == static_cast<float>(size);
    case SizeRule::scalable: return wanted >= static_cast<float>(range.min) && wanted <= static_cast<float>(range.max);
    // Worked out in float because size 1 less threshold 2 must give -1; unsigned arithmetic would
    // wrap to a huge number.
    case SizeRule::threshold:
      return wanted >= static_cast<float>(size) - static_cast<float>(range.threshold) &&
             wanted <= static_cast<float>(size) + static_cast<float>(range.threshold);
  }
  return false;
}

// Zero inside the served range, else the gap to its nearer edge: for 40 wanted, size 32 with
// threshold 2 lies 6 away and a fixed 48 lies 8 away.
float size_distance(const SizeRange& range, std::uint32_t size, float wanted) {
  const float s = static_cast<float>(size);
  switch (range.rule) {
    case SizeRule::fixed: return std::abs(s - wanted);
    case SizeRule::scalable: {
      if (wanted < static_cast<float>(range.min)) return static_cast<float>(range.min) - wanted;
      if (wanted > static_cast<float>(range.max)) return wanted - static_cast<float>(range.max);
      return 0.0f;
    }
    case SizeRule::threshold: {
      const float t = static_cast<float>(range.threshold);
      if (wanted < s - t) return s - t - wanted;
      if (wanted > s + t) return wanted - s - t;
      return 0.0f;
    }
  }
  return 0.0f;
}

// Walks the whole set, since the hash covers id and size together and an id alone cannot be looked
// up. The result copies the IconImage but shares its bytes, so it outlives the set.
std::optional<std::pair<std::uint32_t, IconImage>> pick_icon_size(const IconSet& set, std::string_view id,
                                                                 float wanted) {
  std::vector<std::pair<std::uint32_t, const IconImage*>> held;
  for (const auto& [key, image] : set) {
    if (key.id == id) held.emplace_back(key.size, &image);
  }
  if (held.empty()) return std::nullopt;
  // The map has no order of its own; sorting makes the first match below the smallest size that
  // serves.
  std::ranges::sort(held, {}, &std::pair<std::uint32_t, const IconImage*>::first);
  for (const auto& [size, image] : held) {
    if (serves_size(image->range, size, wanted)) return std::pair{size, *image};
  }
  // No size serves it exactly: the nearest, the larger of two equally near (it scales down cleaner).
  const auto* best = &held.front();
  float best_distance = size_distance(best->second->range, best->first, wanted);
  for (const auto& h : held) {
    const float d = size_distance(h.second->range, h.first, wanted);
    // The <= hands a tie to the later, larger size: fixed 16 and 32 both lie 8 from 24, and 32 is
    // taken.
    if (d <= best_distance) {
      best = &h;
      best_distance = d;
    }
  }
  return std::pair{best->first, *best->second};
}

}  // namespace themeicons
