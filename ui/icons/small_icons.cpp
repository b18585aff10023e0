/*
 * Finds embedded small icons by name and paints them through the image loader. The table is built
 * on first use and never changed afterwards, so look-ups need no lock and references into it stay
 * good.
 */
#include "ui/icons/small_icons.h"

#include <imgui.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ui/icons/embedded_pictures.h"

namespace chrome {
namespace {

struct SmallIcon {
  std::string name, uri;
  std::string_view svg;
};

const std::vector<SmallIcon>& small_icons() {
  static const std::vector<SmallIcon> all = [] {
    std::vector<SmallIcon> out;
    for (const icons::EmbeddedPicture& p : icons::small_icon_pictures()) {
      // "tick.svg" is found as "tick", while its uri keeps the full file name.
      std::string name(p.file_name.substr(0, p.file_name.rfind('.')));
      std::string uri = "bytes://vorq/small-icon/" + std::string(p.file_name);
      out.push_back({std::move(name), std::move(uri), p.svg});
    }
    return out;
  }();
  return all;
}

}  // namespace

std::optional<paint::ImageBytes> category_icon(std::string_view name) {
  for (const SmallIcon& icon : small_icons()) {
    if (icon.name.size() == name.size() && icon.name == name) {
      // The span points into the embedded SVG text; the bytes are not copied.
      return paint::ImageBytes{icon.uri, std::span(reinterpret_cast<const std::uint8_t*>(icon.svg.data()), icon.svg.size())};
    }
  }
  return std::nullopt;
}

// Uses the loader of the current ImGui context, so one must be current on the calling thread.
void paint_icon_image(const paint::Painter& p, const paint::ImageBytes& image, const paint::RectF& r) {
  paint::paint_image_snapped(p, paint::image_loader(ImGui::GetCurrentContext()), image, r);
}

}  // namespace chrome
