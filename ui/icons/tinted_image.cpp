#include "ui/icons/tinted_image.h"

#include <imgui.h>

#include <cmath>

namespace icons {

paint::ImageBytes TintedImage::source() const {
  if (!bytes) return {uri, {}};
  return {uri, std::span<const std::uint8_t>(bytes->data(), bytes->size())};
}

void paint_tinted_image(const paint::Painter& p, const TintedImage& image, const paint::RectF& r) {
  const auto [w, h] = paint::image_size_hint(r, p.pixels_per_point);
  void* texture = paint::image_loader(ImGui::GetCurrentContext()).texture(image.source(), w, h);
  if (texture == nullptr || p.list == nullptr) return;
  const float pp = p.pixels_per_point;
  const auto snap = [pp](float v) { return std::round(v * pp) / pp; };
  p.list->AddImage(texture, ImVec2(snap(r.min_x), snap(r.min_y)), ImVec2(snap(r.max_x), snap(r.max_y)), ImVec2(0, 0),
                   ImVec2(1, 1), image.tint.value);
}

}  // namespace icons
