/*
 * Places one-line labels with the text layout functions, paints them and, where text was lost,
 * adds a tooltip that shows all of it. Most label functions go through paint_placed;
 * full_text_label paints directly because its cut lies in the middle. The variants with a tooltip
 * pass their result to with_tip, which takes the painted rectangle as the hover area. The clipped
 * variants read their limit from the draw list's current clip rectangle, so the clip must be set
 * before they are called.
 */
#include "ui/paint/full_text.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>

#include "ui/paint/text_item.h"
#include "ui/text/elide.h"
#include "ui/text/label_layout.h"
#include "ui/theme/toolkit_styles.h"
#include "ui/widgets/item_add.h"
#include "ui/widgets/mirror.h"
#include "ui/window/zoom.h"

namespace paint {
namespace {

constexpr float kClipInset = 6;

Label paint_placed(const Painter& p, text::TextPainter& tp, const text::PlacedLabel& placed, float y, Colour colour,
                   bool right_to_left = false) {
  return {tp.paint(p.list, placed.x, y, placed.text, colour, right_to_left), placed.cut, placed.text};
}

RectF as_rect(const text::Rect& r) { return {r.left, r.top, r.right, r.bottom}; }

// `text` must be the whole text, since label.text may already hold the shortened one. The label
// comes back unchanged either way.
Label with_tip(Label label, std::uint32_t id, std::string_view text) {
  if (label.cut) hover_full_text(as_rect(label.rect), id, text);
  return label;
}

}  // namespace

// The last part becomes the id itself and the parts before it are pushed as scopes: {"in-window",
// "abc"} hashes "abc" inside "in-window" inside "full-text". Order therefore matters.
std::uint32_t full_text_id(std::initializer_list<std::string_view> parts) {
  ImGui::PushID("full-text");
  ImGuiID id = 0;
  std::size_t pushed = 0;
  for (auto it = parts.begin(); it != parts.end(); ++it) {
    if (std::next(it) == parts.end()) {
      id = ImGui::GetID(it->data(), it->data() + it->size());
    } else {
      ImGui::PushID(it->data(), it->data() + it->size());
      ++pushed;
    }
  }
  if (parts.size() == 0) id = ImGui::GetID("");
  // The id stack has to be left as it was found, or later ids in this window would change; the
  // outer "full-text" scope is popped separately.
  for (std::size_t i = 0; i < pushed; ++i) ImGui::PopID();
  ImGui::PopID();
  return id;
}

std::uint32_t full_text_id(std::uint64_t key) {
  ImGui::PushID("full-text");
  // The key is hashed as a pointer value and never dereferenced.
  const ImGuiID id = ImGui::GetID(reinterpret_cast<const void*>(static_cast<std::uintptr_t>(key)));
  ImGui::PopID();
  return id;
}

void hover_full_text(const RectF& r, std::uint32_t id, std::string_view text) {
  const ImRect bb(r.min_x, r.min_y, r.max_x, r.max_y);
  // NoNav keeps keyboard navigation from stopping on the label; it is registered for hovering
  // only.
  if (!widgets::item_add(bb, id, nullptr, ImGuiItemFlags_NoNav)) return;
  if (!ImGui::ItemHoverable(bb, id)) return;
  show_tooltip(text);
}

void show_tooltip(std::string_view text) {
  const theme::TooltipStyle style = theme::tooltip_style(ImGui::GetCurrentContext());
  const auto px = [](float points) { return window::points_to_pixels(points); };
  // The toolkit has one padding for both vertical sides: the top margin, then room below.
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(px(style.margin_left), px(style.margin_top)));
  ImGui::BeginTooltip();
  text_item(text, {.wrap_width = px(style.width)});
  if (style.margin_bottom > style.margin_top) ImGui::Dummy(ImVec2(0, px(style.margin_bottom - style.margin_top)));
  ImGui::EndTooltip();
  ImGui::PopStyleVar();
}

Label label_elided(const Painter& p, text::TextPainter& tp, float x, float y, std::string_view text, Colour colour,
                   float right, bool right_to_left) {
  return paint_placed(p, tp, text::label_elided(tp.measure(), x, text, right), y, colour, right_to_left);
}

Label label_elided_at(const Painter& p, text::TextPainter& tp, float right_x, float y, std::string_view text,
                      Colour colour, float left_limit) {
  return paint_placed(p, tp, text::label_elided_at(tp.measure(), right_x, text, left_limit), y, colour);
}

ClipLimits clip_limits(float clip_left, float clip_right) {
  // The clip rectangle is on screen; its logical interval is the mirrored one.
  const auto [left, right] = widgets::mirror_interval(clip_left, std::max(0.0f, clip_right - clip_left));
  // The inset is added after mirroring, so it applies to the logical sides. A very narrow clip can
  // cross over: with one pixel per point and no mirroring, 0 to 10 gives left 6 and right 4.
  const float inset = window::points_to_pixels(kClipInset);
  return {left + inset, right - inset};
}

namespace {
ClipLimits list_limits(const Painter& p) {
  const ImVec2 lo = p.list->GetClipRectMin();
  const ImVec2 hi = p.list->GetClipRectMax();
  return clip_limits(lo.x, hi.x);
}
}  // namespace

Label label_clipped(const Painter& p, text::TextPainter& tp, float right_x, float y, std::string_view text,
                    Colour colour) {
  return label_elided_at(p, tp, right_x, y, text, colour, list_limits(p).left);
}

Label label_clipped_with_tip(const Painter& p, text::TextPainter& tp, float x, float y, std::string_view text,
                             Colour colour) {
  // The id is built from the text and not from the position, so the tooltip keeps its id while the
  // label scrolls.
  return with_tip(label_elided(p, tp, x, y, text, colour, list_limits(p).right), full_text_id({"in-window", text}),
                  text);
}

Label paint_text_fit(const Painter& p, text::TextPainter& tp, float x, float y, std::string_view text, Colour colour,
                     float right, float minimum_x) {
  return paint_placed(p, tp, text::paint_text_fit(tp.measure(), x, text, right, minimum_x), y, colour);
}

Label label_with_tip(const Painter& p, text::TextPainter& tp, float x, float y, std::string_view text, Colour colour,
                     float right, std::uint32_t id) {
  return with_tip(label_elided(p, tp, x, y, text, colour, right), id, text);
}

Label full_text_label(const Painter& p, text::TextPainter& tp, float x, float y, std::string_view text, Colour colour,
                      float right, std::uint32_t id) {
  // A limit left of the start counts as no room: x = 100 and right = 80 give width 0, not -20.
  const std::string shown = text::middle_elide_to_width(tp.measure(), text, std::max(0.0f, right - x));
  // The elider reports no cut, so a difference between the painted and the given text stands for
  // one.
  return with_tip({tp.paint(p.list, x, y, shown, colour), shown != text}, id, text);
}

}  // namespace paint
