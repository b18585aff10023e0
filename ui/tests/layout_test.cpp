/*
 * Checks the arithmetic that places tabs, header columns and text spans, with no window or font
 * involved. Where captions have to be measured, a fixed measure stands in for the font, so an
 * expected position can be worked out from the number of characters. The tests hand plain values
 * to the layout functions and compare the whole result, positions and texts together. They share
 * nothing but that measure, which holds no state, so their order does not matter.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "ui/layout/header_columns.h"
#include "ui/layout/tab_layout.h"
#include "ui/layout/text_spans.h"

namespace {

// 6 points per character, 0.5 more for "W": widths that need rounding.
class SixPerCharacter : public text::TextMeasure {
 public:
  float width(std::string_view s) const override {
    float w = 0;
    // Three "W" make 19.5 points, which the header test uses to see a width rounded up to 20.
    for (std::string_view c : text::characters(s)) w += c == "W" ? 6.5f : 6.0f;
    return w;
  }
};
const SixPerCharacter kSixPoints;

TEST(TabLayout, CaptionsFitOrAreCut) {
  using winui::TabCaption;
  const std::array<std::string_view, 4> captions{"General", "Connection settings", "", "Proxy"};
  // A tab is its caption plus 6 points on either side, and the next starts 2 points after it:
  // "General" is 42 + 12 = 54 wide from 10, so the second tab starts at 66. An empty caption still
  // takes its 12 points of padding.
  const winui::TabStrip strip{.left = 10, .max_tab_width = 100, .inner_padding = 6, .spacing = 2};
  EXPECT_EQ(winui::tab_caption_layout(kSixPoints, captions, strip),
            (std::vector<TabCaption>{{10, 54, "General", false},
                                     {66, 100, "Connection ...", true},  // 88 points of room: 11 characters and "..."
                                     {168, 12, "", false},
                                     {182, 42, "Proxy", false}}));

  // A caption exactly as wide as the room stays whole.
  const std::array<std::string_view, 1> exact{"abcdefghijklmn"};  // 84 + 12 = 96
  EXPECT_FALSE(winui::tab_caption_layout(kSixPoints, exact, {.max_tab_width = 96, .inner_padding = 6})[0].cut);
  // A limit below the paddings leaves only the ellipsis.
  EXPECT_EQ(winui::tab_caption_layout(kSixPoints, exact, {.max_tab_width = 10, .inner_padding = 6})[0].caption, "...");
}

TEST(TabLayout, TabRectsPlaceTheirText) {
  const std::array<winui::TabEntry, 2> tabs{{{{10, 0, 80, 20}, "Files"}, {{80.5f, 0, 130, 20}, "Peers"}}};
  // The text starts 8 points inside the tab's left edge, and fractions are kept: 80.5 becomes
  // 88.5.
  EXPECT_EQ(winui::tab_rects(tabs), (std::vector<winui::TabPlace>{{{10, 0, 80, 20}, "Files", 18},
                                                                  {{80.5f, 0, 130, 20}, "Peers", 88.5f}}));
}

TEST(HeaderColumns, CaptionWidthsHeldBetweenTheLimits) {
  using winui::HeaderColumn;
  struct Case {
    const char* name;
    std::vector<std::string_view> captions;
    winui::HeaderLimits limits;
    std::vector<HeaderColumn> want;
  };
  const Case cases[] = {
      {"minimum, fitted, maximum",
       {"Id", "&Names list", "A very long caption here"},
       {.left = 4, .minimum = 30, .maximum = 100, .spacing = 1},
       {{4, 30}, {35, 60}, {96, 100}}},  // "&Names list" measures without its mark
      {"rounded up", {"WWW"}, {.minimum = 0, .maximum = 50}, {{0, 20}}},
      {"a maximum below the minimum", {"Size"}, {.minimum = 40, .maximum = 10}, {{0, 40}}},
      {"no captions", {}, {.minimum = 40, .maximum = 10}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A column starts where the last one ended plus the spacing: 4 + 30 + 1 = 35, then 35 + 60 + 1
    // = 96. Where the limits cross, the minimum wins, so "Size" at 24 points gets 40.
    EXPECT_EQ(winui::header_columns(kSixPoints, c.captions, c.limits), c.want);
  }
}

TEST(HeaderColumns, NarrowColumnsWidenedFromTheDonor) {
  struct Case {
    const char* name;
    std::vector<float> edges, needs;
    std::size_t donor;
    std::vector<float> want;
  };
  // Edges are the columns' right sides, counted from 0, so the first row has widths 100, 50 and
  // 50. In the third row two columns lack 10 and 20, and the donor shrinks by 30 to 70. In the
  // fourth it can spare just 10, which goes to the second column and leaves the third at 50. The
  // last edge stays put throughout, and a donor index past the end changes nothing.
  const Case cases[] = {
      {"all fit: as laid out", {100, 150, 200}, {40, 30, 30}, 0, {100, 150, 200}},
      {"the last widened, the first gives", {100, 150, 200}, {40, 30, 80}, 0, {70, 120, 200}},
      {"two widened", {100, 150, 200}, {40, 60, 70}, 0, {70, 130, 200}},
      {"the donor keeps its own need", {100, 150, 200}, {90, 80, 80}, 0, {90, 150, 200}},
      {"a donor in the middle", {100, 150, 200}, {120, 10, 40}, 1, {120, 150, 200}},
      {"no such donor", {100, 150}, {200, 200}, 5, {100, 150}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(winui::widened_edges(0, c.edges, c.needs, c.donor), c.want);
  }
}

TEST(TextSpans, WidenedAndPaired) {
  const std::array<widgets::RectF, 3> extents{{{10, 5, 20, 15}, {0, 0, 0, 10}, {50, 0, 60, 10}}};
  const std::vector<std::string> texts{"1.2 MB", ""};
  // Spans grow by 2 points to the left and right but not in height, so even an extent without
  // width becomes 4 wide. Pairing stops at the shorter list: the third extent has no text and is
  // dropped.
  EXPECT_EQ(winui::widen_spans(extents, texts),
            (std::vector<winui::TextSpan>{{{8, 5, 22, 15}, "1.2 MB"}, {{-2, 0, 2, 10}, ""}}));
}

}  // namespace
