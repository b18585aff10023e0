#pragma once
// Where the tabs of a tab strip or tab sheet go and what their captions show. Pure; widths in
// points; any thread (the measure decides).
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ui/text/text_measure.h"
#include "ui/widgets/mirror.h"

namespace winui {

struct TabStrip {
  float left = 0;           // x of the first tab
  float max_tab_width = 0;  // no tab is wider
  float inner_padding = 0;  // room between a tab's edge and its caption, on each side
  float spacing = 0;        // between one tab and the next
};
struct TabCaption {
  float x = 0, width = 0;
  std::string caption{};  // as painted: whole, or cut with "..."
  bool cut = false;     // the whole caption belongs in a tooltip
  bool operator==(const TabCaption&) const = default;
};
// One tab per caption, from the strip's left: as wide as its caption (rounded up to a whole unit)
// with the padding on both sides, but not wider than the strip's limit; a caption that does not fit between the paddings is
// cut to that room.
[[nodiscard]] std::vector<TabCaption> tab_caption_layout(const text::TextMeasure& m,
                                                         std::span<const std::string_view> captions,
                                                         const TabStrip& strip);

struct TabEntry {
  widgets::RectF rect{};
  std::string caption{};
};
struct TabPlace {
  widgets::RectF rect{};
  std::string caption{};
  float text_x = 0;  // where the caption's text starts
  bool operator==(const TabPlace&) const = default;
};
inline constexpr float kTabTextInset = 8;
// Each tab keeps its rectangle and caption; its text starts 8 points right of its left edge.
[[nodiscard]] std::vector<TabPlace> tab_rects(std::span<const TabEntry> tabs);

}  // namespace winui
