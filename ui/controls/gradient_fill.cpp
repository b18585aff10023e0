/*
 * Fills a rounded rectangle with a vertical gradient by cutting it into horizontal slices with
 * slanted sides. gradient_pieces works the slices out from the geometry and the stops alone;
 * fill_gradient_rounded writes each as four vertices and two triangles, and the blend between its
 * top and bottom colours comes from vertex interpolation. Neighbouring slices meet at the same
 * height with the same inset, so the outline has no steps between them.
 */
#include "ui/controls/gradient_fill.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>

namespace winui {
namespace {

// Channel by channel on the stored values, rounded.
Colour lerp(Colour a, Colour b, float t) {
  // The difference is taken as a signed int, so falling channels work too: 200 to 100 at 0.25
  // gives 175.
  const auto ch = [t](std::uint8_t x, std::uint8_t y) {
    return static_cast<std::uint8_t>(std::clamp(std::lround(x + (y - x) * t), 0L, 255L));
  };
  return Colour::rgba(ch(a.r(), b.r()), ch(a.g(), b.g()), ch(a.b(), b.b()), ch(a.a(), b.a()));
}

}  // namespace

std::vector<GradientPiece> gradient_pieces(const RectF& r, float top_radius, float bottom_radius,
                                           std::span<const GradientStop> given) {
  std::vector<GradientPiece> out;
  const float w = r.max_x - r.min_x, h = r.max_y - r.min_y;
  // Written as a negated comparison so that a NaN size also gives no slices.
  if (given.empty() || !(w > 0) || !(h > 0)) return out;
  const float limit = std::min(w, h) / 2;
  // In a box of 100 by 20 the limit is 10, so a radius of 16 becomes 10. The top and bottom curves
  // therefore never overlap.
  const float rt = std::clamp(top_radius, 0.0f, limit), rb = std::clamp(bottom_radius, 0.0f, limit);

  std::vector<GradientStop> stops;
  stops.reserve(given.size() + 2);
  // Stops at 0.25 and 0.75 gain ends at 0 and 1 in the same colours, which gives flat bands at
  // both edges. If a stop already sits at the end, the extra pair has no height and is skipped
  // below.
  stops.push_back({0, given.front().colour});
  for (const GradientStop& s : given) stops.push_back({std::clamp(s.position, 0.0f, 1.0f), s.colour});
  stops.push_back({1, given.back().colour});

  const float top_end = r.min_y + rt, bottom_start = r.max_y - rb;
  const auto inset = [&](float y) {
    // Circle equation: with radius 5, a point 3 above the curve's end is inset by 5 - sqrt(25 - 9)
    // = 1. The max keeps a rounding error from putting a negative number under the root.
    if (y < top_end) return rt - std::sqrt(std::max(rt * rt - (top_end - y) * (top_end - y), 0.0f));
    if (y > bottom_start) return rb - std::sqrt(std::max(rb * rb - (y - bottom_start) * (y - bottom_start), 0.0f));
    return 0.0f;
  };

  std::vector<float> cuts;
  for (std::size_t i = 0; i + 1 < stops.size(); ++i) {
    const GradientStop& a = stops[i];
    const GradientStop& b = stops[i + 1];
    // Two stops at one position make a hard colour change, with no slice between them.
    if (!(a.position < b.position)) continue;
    const float ya = r.min_y + a.position * h, yb = r.min_y + b.position * h;
    cuts.assign({ya, yb});
    for (float y = std::ceil(ya); y < yb; y += 1) {
      // Between the corners the sides are straight, so whole heights are cut only inside the
      // curves.
      if (y < top_end || y > bottom_start) cuts.push_back(y);
    }
    if (top_end > ya && top_end < yb) cuts.push_back(top_end);
    if (bottom_start > ya && bottom_start < yb) cuts.push_back(bottom_start);
    std::sort(cuts.begin(), cuts.end());
    // Equal heights would make slices with no height.
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    for (std::size_t k = 0; k + 1 < cuts.size(); ++k) {
      const float y0 = cuts[k], y1 = cuts[k + 1];
      const float i0 = inset(y0), i1 = inset(y1);
      out.push_back({y0, y1, r.min_x + i0, r.max_x - i0, r.min_x + i1, r.max_x - i1,
                     lerp(a.colour, b.colour, (y0 - ya) / (yb - ya)), lerp(a.colour, b.colour, (y1 - ya) / (yb - ya))});
    }
  }
  return out;
}

void fill_gradient_rounded(const paint::Painter& p, const RectF& r, float top_radius, float bottom_radius,
                           std::span<const GradientStop> stops) {
  const std::vector<GradientPiece> pieces = gradient_pieces(r, top_radius, bottom_radius, stops);
  if (pieces.empty() || !p.list) return;
  ImDrawList* list = p.list;
  // The atlas's white pixel leaves the vertex colours unchanged by the texture.
  const ImVec2 uv = list->_Data->TexUvWhitePixel;
  // The reservation must match what the loop writes: six indices and four vertices for each slice.
  list->PrimReserve(static_cast<int>(pieces.size() * 6), static_cast<int>(pieces.size() * 4));
  for (const GradientPiece& q : pieces) {
    // Read before the vertices are written, because PrimWriteVtx advances the current index.
    const auto base = static_cast<ImDrawIdx>(list->_VtxCurrentIdx);
    const ImU32 top = palette::straight_rgba(q.top_colour), bottom = palette::straight_rgba(q.bottom_colour);
    list->PrimWriteVtx(ImVec2(q.top_left, q.top), uv, top);
    list->PrimWriteVtx(ImVec2(q.top_right, q.top), uv, top);
    list->PrimWriteVtx(ImVec2(q.bottom_right, q.bottom), uv, bottom);
    list->PrimWriteVtx(ImVec2(q.bottom_left, q.bottom), uv, bottom);
    list->PrimWriteIdx(base);
    list->PrimWriteIdx(static_cast<ImDrawIdx>(base + 1));
    list->PrimWriteIdx(static_cast<ImDrawIdx>(base + 2));
    list->PrimWriteIdx(base);
    list->PrimWriteIdx(static_cast<ImDrawIdx>(base + 2));
    list->PrimWriteIdx(static_cast<ImDrawIdx>(base + 3));
  }
}

}  // namespace winui
