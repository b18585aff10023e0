#pragma once
// The shapers the controls measure and paint their texts with: one per font family and size in
// pixels (a size in points times the program's zoom factor), made on first use and kept for the
// run, so a zoom level met again finds its shaper. UI thread.
#include "ui/fonts/font_files.h"
#include "ui/fonts/text_shaper.h"
#include "ui/theme/toolkit_styles.h"

namespace text {

// `family` at `points`, zoomed.
[[nodiscard]] const fonts::TextShaper& shaper(fonts::Family family, float points);
// A text style of the current window's theme (its size in points), zoomed. The monospace style is
// drawn with the UI family: the shaped path has no monospace family.
[[nodiscard]] const fonts::TextShaper& style_shaper(theme::TextStyle style);
// The bold dialog font (headings, names in a panel): the bold family at the current theme's
// `font.dialog.bold`, zoomed; read at each call, so a new theme shows at once.
[[nodiscard]] const fonts::TextShaper& bold_shaper();

}  // namespace text
