/*
 * Shapes each line afresh, works out the rectangle its bitmap covers, and adds one tinted quad per
 * textured glyph to the draw list. Both paint functions share the audit and draw steps and differ
 * in how they place the block. A null list skips those two steps, yet the rectangle is still
 * returned and paint still records its caption.
 */
#include "ui/text/text_painter.h"

#include <imgui.h>

#include <cmath>
#include <vector>

#include "core/ascii.h"
#include "ui/text/fit_audit.h"
#include "ui/text/ui_direction.h"
#include "ui/theme/apply_theme.h"
#include "ui/widgets/mirror.h"
#include "ui/widgets/ui_state.h"

namespace text {

Rect TextPainter::paint(ImDrawList* list, float x, float y, std::string_view text, palette::Colour colour,
                        bool right_to_left, bool record) {
  // Either flag is enough: once set_right_to_left is on, passing false does not bring a line back
  // to left to right.
  const fonts::LineLayout l = shaper_.line(text, right_to_left || right_to_left_);
  const float logical = std::round(x);
  // The mirroring takes the advance, not the bitmap width, so the margin pixel is taken off only
  // after the side is settled.
  const float painted_x = widgets::mirror_interval(logical, l.advance).first;
  const float left = painted_x - 1;  // the bitmap keeps one pixel of margin
  // With y = 20 and a baseline of 12.4, 21 - 12.4 = 8.6 rounds to a top of 9.
  const float top = std::round(y + 1 - l.baseline);
  const Rect r{left, top, left + static_cast<float>(l.width), top + static_cast<float>(l.height)};
  audit(list, text, r);
  if (record) {
    const std::string_view trimmed = ascii::trim(text);
    // Characters are counted, not bytes, so a caption of 80 three-byte characters still qualifies.
    const std::size_t chars = characters(trimmed).size();
    if (chars >= 1 && chars <= 80) {
      widgets::ui_state().set(widgets::state_id(kLastCaption), LastCaption{std::string(trimmed), r, widgets::pass_number()});
    }
  }
  draw(list, l, r, colour, text, right_to_left || right_to_left_);
  return r;
}

Rect TextPainter::paint_box(ImDrawList* list, float left, float top, std::string_view text, palette::Colour colour,
                            bool right_to_left) {
  const fonts::LineLayout l = shaper_.line(text, right_to_left || right_to_left_);
  const Rect r{left - 1, top, left - 1 + static_cast<float>(l.width), top + static_cast<float>(l.height)};
  audit(list, text, r);
  draw(list, l, r, colour, text, right_to_left || right_to_left_);
  return r;
}

std::pair<float, float> TextPainter::block_size(std::string_view text) {
  const fonts::LineLayout l = shaper_.line(text, false);
  return {l.advance, static_cast<float>(l.height)};
}

void TextPainter::audit(ImDrawList* list, std::string_view text, const Rect& r) const {
  if (!list || !fit_audit().on()) return;
  // With no clip rectangle on the stack, the text is checked against bounds far larger than a
  // window.
  const ImVec4 clip = list->_ClipRectStack.empty() ? ImVec4(-1e9f, -1e9f, 1e9f, 1e9f) : list->_ClipRectStack.back();
  fit_audit().check(audit_language(), text, {r.left + 1, r.top, r.right - 1, r.bottom}, {clip.x, clip.y, clip.z, clip.w}, 0,
                    reinterpret_cast<std::uintptr_t>(list), widgets::pass_number());
}

void TextPainter::draw(ImDrawList* list, const fonts::LineLayout& l, const Rect& r, palette::Colour colour,
                       std::string_view text, bool right_to_left) const {
  if (!list) return;
  GlyphAtlas& atlas = atlas_ ? *atlas_ : window_glyph_atlas();
  const bool heavy = theme::heavy_text_coverage(ImGui::GetCurrentContext());
  const ImU32 tint = palette::straight_rgba(colour);
  // The audit reads the order of what is drawn in a right-to-left UI.
  const bool audited = fit_audit().on() && ui_right_to_left();
  std::vector<GlyphAt> drawn;
  for (const fonts::LineGlyph& g : l.glyphs) {
    const AtlasGlyph& a = atlas.glyph(g.key, heavy, [&]() -> const fonts::GlyphImage& { return shaper_.glyph_image(g.key); });
    // A glyph without a texture draws nothing and stays out of the order check too.
    if (!a.texture) continue;
    const float left = r.left + static_cast<float>(g.x + a.left), top = r.top + static_cast<float>(g.y - a.top);
    list->AddImage(static_cast<ImTextureID>(a.texture), ImVec2(left, top),
                   ImVec2(left + static_cast<float>(a.width), top + static_cast<float>(a.height)), ImVec2(a.u0, a.v0),
                   ImVec2(a.u1, a.v1), tint);
    // The order check gets the glyph's position without its bitmap offset a.left, which only
    // shifts the ink.
    if (audited) drawn.push_back({r.left + static_cast<float>(g.x), g.cluster});
  }
  if (audited) fit_audit().check_order(audit_language(), text, right_to_left, drawn);
}

}  // namespace text
