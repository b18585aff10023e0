// The progress bars read back from the vertices they leave in a draw list: how far the fill goes
// for fractions in and out of range, the "blocks" skin cut at the fraction's end, and the activity
// bar filling from the right in a right-to-left span.
#include <gtest/gtest.h>

#include <optional>
#include <utility>

#include "ui/controls/progress_bar.h"
#include "ui/tests/draw_list_test.h"
#include "ui/widgets/mirror.h"

namespace {

using theme::Role;

class ProgressPaint : public zdtest::DrawListTest {
 protected:
  // The classic theme with a progress look, a 2 pt border and colours told apart.
  static void use_look(winui::ProgressLook look) {
    theme::Theme t = theme::current_theme();
    t.id = "progress-test";
    t.looks.progress = static_cast<std::uint8_t>(look);
    t.sizes[theme::Size::border] = 2;
    t.sizes[theme::Size::radius] = 0;
    t.sizes[theme::Size::radius_button] = 0;
    for (theme::ThemePalette* p : {&t.light, &t.dark}) {
      (*p)[Role::meter_track] = palette::Colour::hex(0x101010);
      (*p)[Role::meter_edge] = palette::Colour::hex(0x202020);
      (*p)[Role::meter_fill] = palette::Colour::hex(0x30C030);
      (*p)[Role::progress_track] = palette::Colour::hex(0x404040);
      (*p)[Role::progress_bar] = palette::Colour::hex(0x5050C0);
      (*p)[Role::gloss] = palette::Colour::hex(0xFFFFFF);
    }
    theme::install_theme(t);
  }
};

TEST_F(ProgressPaint, TheFillFollowsTheClampedFraction) {
  use_look(winui::ProgressLook::line);
  const paint::Painter p = painter();
  const widgets::RectF bar{100, 10, 304, 22};  // 204 wide: 200 inside the 2 pt border
  using Extent = std::optional<std::pair<float, float>>;
  struct Case {
    float fraction;
    Extent fill;
  };
  const Case cases[] = {
      {0, std::nullopt}, {-0.5f, std::nullopt}, {0.5f, std::pair{102.0f, 202.0f}},
      {1, std::pair{102.0f, 302.0f}}, {2, std::pair{102.0f, 302.0f}}, {0.333f, std::pair{102.0f, 168.0f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fraction);
    const int from = list_->VtxBuffer.Size;
    winui::progress_bar(p, bar, c.fraction);
    EXPECT_EQ(extent(from, Role::meter_fill), c.fill);
    EXPECT_EQ(extent(from, Role::meter_track), (Extent{{100.0f, 304.0f}})) << "the track under the whole bar";
  }
}

TEST_F(ProgressPaint, BlocksAreCutAtTheFractionsEnd) {
  use_look(winui::ProgressLook::blocks);
  const paint::Painter p = painter();
  // Inner span: border 2 + 2 on each side, so 96 from x = 104; blocks 7 long (60 % of 12) on a
  // pitch of 9.
  const widgets::RectF bar{100, 10, 204, 30};
  const int from = list_->VtxBuffer.Size;
  winui::progress_bar(p, bar, 0.25f);  // to 24 from the inner start: inside the third block (18..25)
  const auto fill = extent(from, Role::meter_fill);
  ASSERT_TRUE(fill);
  EXPECT_EQ(fill->first, 104);
  EXPECT_EQ(fill->second, 104 + 24) << "the last block ends where the fraction does";
}

TEST_F(ProgressPaint, TheActivityBarFillsFromTheRightInAMirrorSpan) {
  use_look(winui::ProgressLook::line);
  const paint::Painter p = painter();
  const widgets::RectF bar{100, 10, 300, 16};
  // The activity bar's fill, from its left end to its right.
  const auto activity_fill = [&] {
    const int from = list_->VtxBuffer.Size;
    winui::activity_bar(p, bar, true, 0.25f, 0);
    return extent(from, Role::progress_bar);
  };
  {
    const auto fill = activity_fill();
    ASSERT_TRUE(fill);
    // The pill's edge is smoothed: its solid part lies half a unit inside.
    EXPECT_NEAR(fill->first, 100, 0.6);
    EXPECT_NEAR(fill->second, 150, 0.6);
  }
  {
    // The span mirrors the bar onto itself: it fills from its right end.
    widgets::MirrorScope span(100, 300, true);
    const auto fill = activity_fill();
    ASSERT_TRUE(fill);
    EXPECT_NEAR(fill->first, 250, 0.6);
    EXPECT_NEAR(fill->second, 300, 0.6);
    const int plain = list_->VtxBuffer.Size;
    winui::progress_bar(p, bar, 0.25f);
    EXPECT_EQ(extent(plain, Role::meter_fill)->first, 102) << "a progress bar fills from the left in every language";
  }
}

}  // namespace
