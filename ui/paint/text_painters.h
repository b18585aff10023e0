#pragma once
// The text painters controls share beyond a plain line: a caption in its enabled or disabled
// colour, a selectable text (the time fields), a value anchored by its box, a caption placed at the
// right end of a slot, wrapped paragraphs and sentences with inline fields. UI thread, inside a
// toolkit window.
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "ui/paint/primitives.h"
#include "ui/text/sentence.h"
#include "ui/text/text_painter.h"

namespace paint {

// paint_text in `text`, or in `text.disabled` when not enabled.
text::Rect paint_text_state(const Painter& p, text::TextPainter& tp, float x, float y, std::string_view text,
                            bool enabled);

// The box (x - 1, y - 11 pt) .. (x + w + 1, y + 3 pt), mirrored, is filled in `selection` while selected
// and enabled, the text then painted in `selection.text`; else `text`, or `text.disabled`.
text::Rect highlighted_text(const Painter& p, text::TextPainter& tp, float x, float y, std::string_view text,
                            bool selected, bool enabled);

// Horizontal alignment in the low byte, vertical in the high byte: 0 start, 1 centre, 2 end.
// (x, y) anchors the block's box; no rounding, no mirroring.
text::Rect paint_text_aligned(const Painter& p, text::TextPainter& tp, float x, float y, std::uint16_t alignment,
                              std::string_view value, Colour colour);

// A rectangle ending at the slot's right end (mirrored) as wide as the control the (translated)
// caption needs for the slot's width, no narrower than the slot and no wider than
// max(maximum width, slot width).
[[nodiscard]] RectF right_caption_rect(const text::TextMeasure& m, const RectF& slot, std::string_view caption,
                                       float maximum_width);

// Wraps to max(1, right - x) and paints line i at y + i * line height; a translation (any language
// but "en") has its hand-placed line breaks inside paragraphs joined first. A right-to-left
// paragraph has its lines laid out from the right and ending at `right` (in a mirror span, at the
// mirror of `x`, which is the same edge). Returns the line count; `painted`, when given, gets the
// rectangle the lines were painted in.
std::size_t wrapped_text(const Painter& p, text::TextPainter& tp, float x, float y, std::string_view text,
                         Colour colour, float right, float line_height, std::string_view language,
                         bool right_to_left = false, text::Rect* painted = nullptr);

// Lays out and paints a sentence with inline fields; each run of text is cut with "..." to 6 pt
// inside the clip rectangle, and a cut run shows its whole text as a tooltip. Returns where each
// offered field goes, in the order offered.
std::vector<text::PlacedField> sentence(const Painter& p, text::TextPainter& tp, std::string_view templ, Colour colour,
                                        std::span<const text::SentenceField> fields,
                                        std::span<const text::LineSlot> slots);

}  // namespace paint
