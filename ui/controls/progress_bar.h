#pragma once
// Progress bars: a fraction filled from the left (`progress_bar`), a fraction or, when the amount
// is unknown, a sweeping segment (`activity_bar`), and the themed "blocks" and "gloss" skins both
// offer their drawing to first (`progress_skin`). Rectangles in window units; the segment and block
// rules are pure, painting is on the UI thread inside a window's frame.
#include <utility>
#include <vector>

#include "ui/paint/primitives.h"
#include "ui/theme/colour.h"

namespace winui {

using palette::Colour;
using widgets::RectF;

enum class ProgressLook : std::uint8_t { line = 0, bar = 1, blocks = 2, gloss = 3 };

// The part [from, to] of the bar (fractions of it) an activity bar fills: the fraction clamped
// to 0..1 when determinate, else a segment of up to 40 % that crosses the bar every 1 / 0.6 s.
[[nodiscard]] std::pair<float, float> activity_segment(bool determinate, float fraction, double seconds);

// The "blocks" skin's blocks for the segment [k, l) of an inner span `d` long: block length
// `block`, 2-unit gaps, on a grid counted from the span's start and cut by the segment's ends.
[[nodiscard]] std::vector<std::pair<float, float>> progress_blocks(float k, float l, float d, float block, float gap);

void progress_bar(const paint::Painter& p, const RectF& r, float fraction);
// `seconds`: the toolkit's input time, which drives the indeterminate sweep.
void activity_bar(const paint::Painter& p, const RectF& r, bool determinate, float fraction, double seconds);
// True when the look is "blocks" or "gloss" and the whole bar was painted; false (nothing
// painted) for "line" and "bar".
bool progress_skin(const paint::Painter& p, const RectF& r, float from, float to, Colour bar, bool mirrored);

}  // namespace winui
