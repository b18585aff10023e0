#include "ui/text/text_painter.h"

#include <imgui.h>

#include <cmath>

#include "core/ascii.h"
#include "ui/text/fit_audit.h"
#include "ui/theme/apply_theme.h"
#include "ui/widgets/mirror.h"
#include "ui/widgets/ui_state.h"
#include "ui/window/window_shell.h"

namespace text {

TextPainter::~TextPainter() {
  for (auto& [key, l] : lines_) window::destroy_texture(l.texture);
}

const TextPainter::Line& TextPainter::line(std::string_view text, bool right_to_left) {
  const bool heavy = theme::heavy_text_coverage(ImGui::GetCurrentContext());
  auto key = LineKey{std::string(text), right_to_left, heavy};
  if (auto it = lines_.find(key); it != lines_.end()) return it->second;
  const fonts::LineBitmap bitmap = shaper_.rasterise(text, right_to_left);
  Line l;
  l.width = bitmap.width;
  l.height = bitmap.height;
  l.baseline = bitmap.baseline;
  if (bitmap.width > 0 && bitmap.height > 0) {
    // White with the glyph coverage as alpha; the draw call tints it.
    std::vector<unsigned char> rgba(bitmap.alpha.size() * 4, 255);
    for (std::size_t i = 0; i < bitmap.alpha.size(); ++i) rgba[i * 4 + 3] = theme::text_alpha(bitmap.alpha[i], heavy);
    l.texture = window::create_texture(bitmap.width, bitmap.height, rgba.data());
  }
  return lines_.emplace(std::move(key), l).first->second;
}

Rect TextPainter::paint(ImDrawList* list, float x, float y, std::string_view text, palette::Colour colour,
                        bool right_to_left, bool record) {
  const Line& l = line(text, right_to_left);
  const float logical = std::round(x);
  const float painted_x = widgets::mirror_interval(logical, shaper_.width(text)).first;
  const float left = painted_x - 1;  // the bitmap keeps one pixel of margin
  const float top = std::round(y + 1 - l.baseline);
  const Rect r{left, top, left + static_cast<float>(l.width), top + static_cast<float>(l.height)};
  audit(list, text, r);
  if (record) {
    const std::string_view trimmed = ascii::trim(text);
    const std::size_t chars = characters(trimmed).size();
    if (chars >= 1 && chars <= 80) {
      widgets::ui_state().set(widgets::state_id(kLastCaption), LastCaption{std::string(trimmed), r, widgets::pass_number()});
    }
  }
  draw(list, l, r, colour);
  return r;
}

Rect TextPainter::paint_box(ImDrawList* list, float left, float top, std::string_view text, palette::Colour colour) {
  const Line& l = line(text, false);
  const Rect r{left - 1, top, left - 1 + static_cast<float>(l.width), top + static_cast<float>(l.height)};
  audit(list, text, r);
  draw(list, l, r, colour);
  return r;
}

std::pair<float, float> TextPainter::block_size(std::string_view text) {
  return {shaper_.width(text), static_cast<float>(line(text, false).height)};
}

void TextPainter::audit(ImDrawList* list, std::string_view text, const Rect& r) const {
  if (!list || !fit_audit().on()) return;
  const ImVec4 clip = list->_ClipRectStack.empty() ? ImVec4(-1e9f, -1e9f, 1e9f, 1e9f) : list->_ClipRectStack.back();
  fit_audit().check(audit_language(), text, {r.left + 1, r.top, r.right - 1, r.bottom}, {clip.x, clip.y, clip.z, clip.w}, 0,
                    reinterpret_cast<std::uintptr_t>(list), widgets::pass_number());
}

void TextPainter::draw(ImDrawList* list, const Line& l, const Rect& r, palette::Colour colour) const {
  if (!l.texture || !list) return;
  list->AddImage(static_cast<ImTextureID>(l.texture), ImVec2(r.left, r.top), ImVec2(r.right, r.bottom), ImVec2(0, 0),
                 ImVec2(1, 1), palette::straight_rgba(colour));
}

}  // namespace text
