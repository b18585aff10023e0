// Where the caret stands on a shaped line and how a multi-line box breaks its text, measured with
// the program's own shaper: carets follow the clusters left to right and right to left, a point
// hits the nearest caret, a selection covers its clusters, the scroll keeps the caret in view, and
// lines break at spaces, at line feeds and inside a word longer than the line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/controls/edit_line_layout.h"
#include "ui/controls/multiline_layout.h"
#include "ui/text/style_shapers.h"

namespace {

const fonts::TextShaper& ui_shaper() { return text::shaper(fonts::Family::tahoma, 12); }

TEST(EditLineLayout, CaretsFollowTheClustersInBothDirections) {
  const winui::LineCarets ltr = winui::line_carets(ui_shaper(), "abc", false);
  ASSERT_EQ(ltr.bounds, (std::vector<std::size_t>{0, 1, 2, 3}));
  ASSERT_GT(ltr.width, 0);
  EXPECT_EQ(ltr.x.front(), 0);
  EXPECT_FLOAT_EQ(ltr.x.back(), ltr.width);
  for (std::size_t i = 1; i < ltr.x.size(); ++i) EXPECT_GT(ltr.x[i], ltr.x[i - 1]);

  // Hebrew in a right-to-left paragraph: the start is at the right.
  const winui::LineCarets rtl = winui::line_carets(ui_shaper(), "שלום", true);
  ASSERT_EQ(rtl.bounds.size(), 5u);
  EXPECT_FLOAT_EQ(rtl.x.front(), rtl.width);
  EXPECT_FLOAT_EQ(rtl.x.back(), 0);
  for (std::size_t i = 1; i < rtl.x.size(); ++i) EXPECT_LT(rtl.x[i], rtl.x[i - 1]);

  EXPECT_EQ(winui::nearest_caret(ltr, -5), 0u);
  EXPECT_EQ(winui::nearest_caret(ltr, 1000), 3u);
  EXPECT_EQ(winui::nearest_caret(rtl, -5), 4u) << "left of Hebrew text is its end";
  EXPECT_EQ(winui::caret_index(ltr, 2), 2u);
  const auto spans = winui::selection_spans(ltr, 0, 3);
  ASSERT_EQ(spans.size(), 1u);
  EXPECT_FLOAT_EQ(spans[0].second - spans[0].first, ltr.width);
  EXPECT_TRUE(winui::selection_spans(ltr, 1, 1).empty());
}

TEST(EditLineLayout, ScrollKeepsTheCaretInView) {
  struct Case {
    const char* name;
    float scroll, caret, view, line, want;
  };
  const Case cases[] = {
      {"the line fits", 30, 50, 100, 80, 0},
      {"caret past the right edge", 0, 150, 100, 200, 51},
      {"caret before the left edge", 120, 40, 100, 200, 40},
      {"caret in view stays", 60, 100, 100, 200, 60},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FLOAT_EQ(winui::scroll_to_caret(c.scroll, c.caret, c.view, c.line), c.want);
  }
}

TEST(MultilineLayout, BreaksAtSpacesLineFeedsAndInsideLongWords) {
  const fonts::TextShaper& s = ui_shaper();
  const std::string text = "one two three\nfour";
  const float width = s.width("one two") + 1;
  const auto lines = winui::wrap_lines(s, text, width);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(text.substr(lines[0].from, lines[0].to - lines[0].from), "one two ");
  EXPECT_EQ(text.substr(lines[1].from, lines[1].to - lines[1].from), "three");
  EXPECT_EQ(text.substr(lines[2].from, lines[2].to - lines[2].from), "four");
  EXPECT_EQ(winui::line_of(lines, lines[1].from), 1u) << "a caret at a wrap stands on the next line";
  EXPECT_EQ(winui::line_of(lines, lines[1].to), 1u) << "a caret before a line feed stays on its line";

  const std::string long_word = "abcdefghijklmnopqrstuvwxyz";
  const auto pieces = winui::wrap_lines(s, long_word, s.width("abcdefgh"));
  ASSERT_GT(pieces.size(), 2u);
  std::string joined;
  for (const auto& l : pieces) {
    EXPECT_LE(s.width(long_word.substr(l.from, l.to - l.from)), s.width("abcdefgh"));
    joined += long_word.substr(l.from, l.to - l.from);
  }
  EXPECT_EQ(joined, long_word) << "the lines cover the whole text";
  EXPECT_EQ(winui::wrap_lines(s, "", 100).size(), 1u);
  EXPECT_EQ(winui::wrap_lines(s, "a\n", 100).size(), 2u);
}

}  // namespace
