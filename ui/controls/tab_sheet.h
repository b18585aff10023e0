#pragma once
// The classic tabbed page: a row of tabs above a bordered page, the selected tab open towards the
// page. The caller owns the selected index and draws the page's contents; the sheet paints the
// frame and the tabs, takes clicks and the keyboard, and reports a newly chosen tab. In English the
// tabs sit at their designed places; in other languages their widths follow the translated
// captions, cut to a common width when they do not fit. UI thread, inside a toolkit window.
#include <cstddef>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "i18n/catalogue.h"
#include "ui/text/text_measure.h"
#include "ui/widgets/mirror.h"

namespace winui {

// One tab as designed for English: x extents in points from the sheet's x origin, inclusive.
struct DesignedTab {
  std::string caption;  // English; translated at use
  float sel_x0 = 0, sel_x1 = 0;  // while selected
  float x0 = 0, x1 = 0;          // while not selected
  // The caller laid the places out for the translated caption: they hold in every language, and
  // the caption is centred, cut with "..." to the tab's width less 6 when it is wider.
  bool fitted = false;
};

// One tab as laid out in this frame, in the units of the measure it was made with.
struct LaidOutTab {
  float sel_x0 = 0, sel_x1 = 0, x0 = 0, x1 = 0;
  float caption_x = 0;
  std::string shown;  // the caption as painted: whole, or cut with "..."
  std::string whole;  // the translated caption
  bool operator==(const LaidOutTab&) const = default;
};

inline constexpr float kTabGap = 2, kTabInset = 8;
inline constexpr float kNoCap = std::numeric_limits<float>::infinity();

// The largest whole cap such that the widths, each cut to it, add up to no more than `space`;
// infinity when they fit uncut. Pure.
[[nodiscard]] float width_cap(std::span<const float> widths, float space);

// Tabs for translated captions from `left` to `right`: each as wide as its caption plus twice the
// inset, all cut to the common cap when they do not fit, `gap` apart; a cut caption ends in "...".
// The selected extent reaches 2 further on each side. Pure (the measure decides the thread).
[[nodiscard]] std::vector<LaidOutTab> tab_captions(const text::TextMeasure& m, std::span<const std::string> captions,
                                                   float left, float right, float gap = kTabGap,
                                                   float inset = kTabInset);

// The layout of one frame: the designed places while no caption is translated or every tab is
// fitted, else the translated captions laid out from the first tab's x0 to `width` + the first
// tab's sel_x0 - 5.
// From the sheet's x origin in the measure's units, `scale` of them a point. Pure.
[[nodiscard]] std::vector<LaidOutTab> sheet_layout(const text::TextMeasure& m, std::span<const DesignedTab> tabs,
                                                   std::span<const std::string> translated, float width,
                                                   float scale = 1);

// Where the selection goes for the arrow keys, Home and End pressed on the selected tab `i`
// (`right_to_left`: the arrows are turned around); clamped to the tabs. Pure.
[[nodiscard]] std::size_t tab_key_target(std::size_t i, std::size_t count, int right, int left, bool home, bool end,
                                         bool right_to_left);

// One frame of the sheet over `rect` (window coordinates: points times the zoom); the tabs' x
// extents count from `x_origin`. Returns the tab chosen in this frame (a click, a press asked of its
// node, the keys on the focused selected tab), or none; choosing the selected tab returns none.
// `keeps_lost_focus`: the selected tab takes over a focus whose control the frame did not draw (the
// page a key changed to in this frame shows other controls; widgets::note_focus_heir).
std::optional<std::size_t> tab_sheet(float x_origin, const widgets::RectF& rect, std::span<const DesignedTab> tabs,
                                     std::size_t selected, const intl::Catalogue& catalogue,
                                     intl::LanguageIndex language, bool keeps_lost_focus = false);

}  // namespace winui
