/*
 * Paints a named picture, tinted, through the loader that belongs to the current ImGui context.
 */
#include "ui/icons/tinted_image.h"

#include <imgui.h>

#include <cmath>

#include "ui/text/fit_audit.h"
#include "ui/widgets/ui_state.h"

namespace icons {

paint::ImageBytes TintedImage::source() const {
  // The span points into the shared vector without owning it, so the image must stay alive while
  // the result is read.
  if (!bytes) return {uri, {}};
  return {uri, std::span<const std::uint8_t>(bytes->data(), bytes->size())};
}

void paint_tinted_image(const paint::Painter& p, const TintedImage& image, const paint::RectF& r) {
  const auto [w, h] = paint::image_size_hint(r, p.pixels_per_point);
  void* texture = paint::image_loader(ImGui::GetCurrentContext()).texture(image.source(), w, h);
  // The texture is requested before this check, so the loader is asked even without a draw list.
  if (texture == nullptr || p.list == nullptr) return;
  const float pp = p.pixels_per_point;
  // Edges land on whole physical pixels: at 1.5 pixels per point, 10.2 becomes 15.3, then 15, then
  // 10 points.
  const auto snap = [pp](float v) { return std::round(v * pp) / pp; };
  if (text::fit_audit().on()) {
    // Without a clip rectangle a huge one stands in, so nothing counts as cut off.
    const ImVec4 clip = p.list->_ClipRectStack.empty() ? ImVec4(-1e9f, -1e9f, 1e9f, 1e9f) : p.list->_ClipRectStack.back();
    text::fit_audit().check_picture(text::audit_language(), image.uri, {r.min_x, r.min_y, r.max_x, r.max_y},
                                    {clip.x, clip.y, clip.z, clip.w}, reinterpret_cast<std::uintptr_t>(p.list),
                                    widgets::pass_number());
  }
  p.list->AddImage(texture, ImVec2(snap(r.min_x), snap(r.min_y)), ImVec2(snap(r.max_x), snap(r.max_y)), ImVec2(0, 0),
                   ImVec2(1, 1), image.tint.value);
}

}  // namespace icons
