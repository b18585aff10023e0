/*
 * Lays out tabs from left to right with captions cut to fit, and separately derives text positions
 * for tabs whose rectangles are already known.
 */
#include "ui/layout/tab_layout.h"

#include <algorithm>
#include <cmath>

#include "ui/text/elide.h"

namespace winui {

std::vector<TabCaption> tab_caption_layout(const text::TextMeasure& m, std::span<const std::string_view> captions,
                                           const TabStrip& strip) {
  std::vector<TabCaption> tabs;
  tabs.reserve(captions.size());
  float x = strip.left;
  for (const std::string_view caption : captions) {
    const float padding = 2 * strip.inner_padding;
    // Whole points: a caption's width is rounded up, so that tabs start on whole points.
    const float wanted = std::ceil(m.width(caption)) + padding;
    TabCaption tab{.x = x, .width = std::min(wanted, strip.max_tab_width), .caption = std::string(caption)};
    // With a limit of 100 and a padding of 8 on each side, a caption has 84 points; a wider one is
    // cut to that, and the tab takes the full limit.
    if (wanted > strip.max_tab_width) {
      tab.caption = text::elide_to_width(m, caption, tab.width - padding);
      tab.cut = true;
    }
    const float width = tab.width;
    // Starts stay on whole points only while the strip's left, padding, limit and spacing are
    // whole too.
    x += width + strip.spacing;
    tabs.push_back(std::move(tab));
  }
  return tabs;
}

std::vector<TabPlace> tab_rects(std::span<const TabEntry> tabs) {
  std::vector<TabPlace> places;
  places.reserve(tabs.size());
  for (const TabEntry& tab : tabs)
    places.push_back(TabPlace{.rect = tab.rect, .caption = tab.caption, .text_x = tab.rect.min_x + kTabTextInset});
  return places;
}

}  // namespace winui
