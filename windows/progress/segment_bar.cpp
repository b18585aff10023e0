/*
 * Paints the strip in layers, each over the one before: frame, corners, the whole inside as
 * missing, then the fill and start mark of each segment. The columns come from segment_marks, and
 * column c lands at x = 18 + c, so 0 to 510 span 18 to 528.
 */
#include "windows/progress/segment_bar.h"

#include "texts/ui_language.h"
#include "ui/paint/full_text.h"
#include "ui/theme/current_theme.h"
#include "windows/progress/body_paint.h"

namespace progress {

void segment_bar(dialog::BodyContext& b, std::span<const SegmentSpan> segments, std::optional<std::uint64_t> size) {
  const theme::ThemePalette& palette = theme::current_palette();
  (void)paint::label_clipped_with_tip(b.painter, b.text, b.at_x(137), b.at_y(242),
                                      i18n::tr("Start positions and download progress by connections"),
                                      palette[theme::Role::text]);
  const palette::Colour border = palette[theme::Role::segments_border];
  fill_points(b, 17, 249, 529, 249, border);
  fill_points(b, 17, 263, 529, 263, border);
  fill_points(b, 17, 249, 17, 263, border);
  fill_points(b, 529, 249, 529, 263, border);
  // The corners come after the edges, whose end points they recolour.
  const palette::Colour corner = palette[theme::Role::segments_corner];
  for (const float x : {17.0F, 529.0F})
    for (const float y : {249.0F, 263.0F}) fill_points(b, x, y, x, y, corner);

  // Rows y 250 to 262 lie just inside the frame, each in its own ramp colour.
  const auto rows = [&](float x0, float x1, const theme::Ramp& ramp) {
    for (int r = 0; r < 13; ++r) fill_points(b, x0, 250.0F + float(r), x1, 250.0F + float(r), ramp[r]);
  };
  // Without marks, as for an unknown size, this is all the inside shows.
  rows(18, 528, palette.segments_missing);
  for (const SegmentMark& m : segment_marks(segments, size)) {
    if (m.fill) rows(18.0F + float(m.fill->first), 18.0F + float(m.fill->second), palette.segments_done);
    rows(18.0F + float(m.start_column), 18.0F + float(m.start_column), palette.segments_start);
  }
}

}  // namespace progress
