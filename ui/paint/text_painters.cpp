/*
 * Positions captions, values, paragraphs and sentences around a shared TextPainter, which does the
 * measuring and the drawing. Its paint call mirrors x itself, so callers here hand it the logical
 * x, while backgrounds and tooltip areas are mirrored separately to land on the same place.
 * Colours are either given by the caller or looked up in the current theme.
 */
#include "ui/paint/text_painters.h"

#include <imgui.h>

#include <algorithm>
#include <optional>
#include <string>

#include "ui/paint/full_text.h"
#include "ui/text/caption.h"
#include "ui/text/label_layout.h"
#include "ui/text/word_wrap.h"
#include "ui/theme/current_theme.h"
#include "ui/widgets/mirror.h"
#include "ui/window/zoom.h"

namespace paint {
namespace {

using theme::Role;

Colour ink(Role r) { return theme::current_palette()[r]; }

// Takes the draw list's current clip rectangle, so the limits follow whatever clipping is active
// at the call.
ClipLimits window_limits(const Painter& p) {
  const ImVec2 lo = p.list->GetClipRectMin();
  const ImVec2 hi = p.list->GetClipRectMax();
  return clip_limits(lo.x, hi.x);
}

}  // namespace

text::Rect paint_text_state(const Painter& p, text::TextPainter& tp, float x, float y, std::string_view text,
                            bool enabled) {
  return tp.paint(p.list, x, y, text, ink(enabled ? Role::text : Role::text_disabled));
}

text::Rect highlighted_text(const Painter& p, text::TextPainter& tp, float x, float y, std::string_view text,
                            bool selected, bool enabled) {
  Colour colour = ink(enabled ? Role::text : Role::text_disabled);
  // A disabled text gets neither fill nor selection colour, even when selected. The fill is
  // painted before the text so that it lies behind it.
  if (selected && enabled) {
    const float w = tp.width(text);
    // Unmirrored, x = 20 and a width of 50 fill 19..71, one unit of margin on each side.
    const auto [left, right] = widgets::mirror_interval(x - 1, w + 2);
    fill_rect_snapped(p, RectF{left, y - window::points_to_pixels(11), right, y + window::points_to_pixels(3)},
                      ink(Role::selection));
    colour = ink(Role::selection_text);
  }
  return tp.paint(p.list, x, y, text, colour);
}

text::Rect paint_text_aligned(const Painter& p, text::TextPainter& tp, float x, float y, std::uint16_t alignment,
                              std::string_view value, Colour colour) {
  const auto [w, h] = tp.block_size(value);
  // Codes other than 1 and 2 act as start. With alignment 0x0201, a 40 x 10 block anchored at
  // (100, 50) is centred across and ends at y, so its box starts at (80, 40).
  const auto shift = [](int code, float size) { return code == 1 ? size / 2 : code == 2 ? size : 0.0f; };
  return tp.paint_box(p.list, x - shift(alignment & 0xFF, w), y - shift(alignment >> 8, h), value, colour);
}

RectF right_caption_rect(const text::TextMeasure& m, const RectF& slot, std::string_view caption, float maximum_width) {
  const float slot_width = slot.max_x - slot.min_x;
  // Access marks are stripped before measuring, so they add nothing to the width.
  const float need = text::caption_width_ceil(m.width(text::strip_access_marks(caption).text), slot_width);
  // Raising the upper bound to the slot's width keeps the clamp's bounds in order. A slot of 80
  // and a need of 120 give 100 for a maximum of 100, but 80 for a maximum of 60.
  const float w = std::clamp(need, slot_width, std::max(maximum_width, slot_width));
  // Extra width grows back from the slot's end, and the result is then mirrored as one interval.
  const auto [left, right] = widgets::mirror_interval(slot.max_x - w, w);
  return {left, slot.min_y, right, slot.max_y};
}

std::size_t wrapped_text(const Painter& p, text::TextPainter& tp, float x, float y, std::string_view text,
                         Colour colour, float right, float line_height, std::string_view language,
                         bool right_to_left, text::Rect* painted) {
  const std::string joined = text::join_paragraph_lines(text, language);
  // The floor of 1 keeps the wrap width positive when x is at or past the right edge.
  const std::vector<std::string> lines = text::wrap_text(tp.measure(), joined, std::max(1.0f, right - x));
  // The painter mirrors a line's start inside a mirror span, so a right-to-left line placed at x
  // already ends at the paragraph's right edge there; only without a span is it placed by its width.
  const bool from_right = right_to_left && !widgets::in_mirror_span();
  std::optional<text::Rect> all;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const float left = from_right ? right - tp.width(lines[i]) : x;
    const text::Rect r = tp.paint(p.list, left, y + static_cast<float>(i) * line_height, lines[i], colour, right_to_left);
    all = all ? text::Rect{std::min(all->left, r.left), std::min(all->top, r.top), std::max(all->right, r.right),
                           std::max(all->bottom, r.bottom)}
              : r;
  }
  // Holds the union of the line boxes; left untouched when there were no lines.
  if (painted && all) *painted = *all;
  return lines.size();
}

std::vector<text::PlacedField> sentence(const Painter& p, text::TextPainter& tp, std::string_view templ, Colour colour,
                                        std::span<const text::SentenceField> fields,
                                        std::span<const text::LineSlot> slots) {
  const ClipLimits limits = window_limits(p);
  // Layout settles every position first; the loop then paints the text runs, and the fields are
  // left for the caller to draw at the returned places.
  const text::SentenceLayout layout =
      text::layout_sentence(tp.measure(), templ, fields, slots, limits.left - window::points_to_pixels(6));
  for (const text::PlacedText& run : layout.texts) {
    const Label label = label_elided(p, tp, run.x, run.baseline, run.text, colour, limits.right);
    // Only a run that was cut gets a tooltip area, since the others already show all their text.
    if (!label.cut) continue;
    const auto [left, right] = widgets::mirror_interval(run.x, tp.width(run.text));
    // The piece number tells apart the tooltips of several cut runs from the same template.
    const std::string number = std::to_string(run.piece_number);
    hover_full_text(RectF{left, run.baseline - window::points_to_pixels(11), right,
                          run.baseline + window::points_to_pixels(3)},
                    full_text_id({"sentence", templ, number}), run.text);
  }
  return layout.fields;
}

}  // namespace paint
