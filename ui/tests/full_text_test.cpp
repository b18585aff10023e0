// Cut labels and their full-text tooltips, in a frame of the toolkit.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <string>

#include "ui/fonts/text_shaper.h"
#include "ui/paint/full_text.h"
#include "ui/tests/toolkit_context.h"
#include "ui/widgets/mirror.h"

namespace {

using paint::Painter;
using widgets::RectF;

TEST(FullText, ClipLimitsTurnAroundInARightToLeftSpan) {
  struct Case {
    bool rtl;
    float left, right;
  };
  for (const Case& c : {Case{false, 6, 294}, Case{true, 6, 294}}) {
    widgets::MirrorScope span(0, 300, c.rtl);
    const paint::ClipLimits l = paint::clip_limits(0, 300);
    EXPECT_EQ(l.left, c.left);
    EXPECT_EQ(l.right, c.right);
  }
  // A clip rectangle in the right half of a right-to-left pane is the left half logically.
  widgets::MirrorScope span(0, 400, true);
  const paint::ClipLimits l = paint::clip_limits(250, 400);
  EXPECT_EQ(l.left, 6);
  EXPECT_EQ(l.right, 144);
}

// Two frames with the pointer over a label: tooltip_after.
using Tooltips = zdtest::ToolkitContextTest;

TEST_F(Tooltips, OnlyACutLabelOffersItsWholeText) {
  fonts::TextShaper shaper(fonts::Family::tahoma, 12);
  if (!shaper.usable()) GTEST_SKIP() << "no UI font installed";
  text::TextPainter tp(shaper);
  const std::string long_name = "C:\\Users\\someone\\Downloads\\a rather long folder\\archive-2026.zip";
  const palette::Colour ink = palette::Colour::rgb(0, 0, 0);

  paint::Label label;
  auto cut = [&](const Painter& p) {
    label = paint::full_text_label(p, tp, 20, 40, long_name, ink, 140, paint::full_text_id({"path"}));
  };
  EXPECT_TRUE(tooltip_after(30, 40, cut)) << "the pointer rests on the cut label";
  EXPECT_TRUE(label.cut);
  EXPECT_FALSE(tooltip_after(300, 200, cut)) << "the pointer elsewhere";

  auto whole = [&](const Painter& p) {
    label = paint::label_with_tip(p, tp, 20, 40, "Done", ink, 300, paint::full_text_id({"state"}));
  };
  EXPECT_FALSE(tooltip_after(25, 40, whole)) << "an uncut label has no tooltip";
  EXPECT_FALSE(label.cut);
}

}  // namespace
