// The painting primitives, read back from the vertices they leave in a draw list.
#include <gtest/gtest.h>
#include <imgui.h>

#include <cmath>
#include <limits>
#include <vector>

#include "ui/paint/primitives.h"
#include "ui/tests/toolkit_context.h"
#include "ui/theme/apply_theme.h"
#include "ui/theme/current_theme.h"
#include "ui/widgets/frame_input.h"
#include "ui/widgets/ui_state.h"

namespace {

using paint::FieldState;
using paint::Painter;
using theme::Role;
using widgets::RectF;

struct Fill {
  RectF rect;
  std::uint32_t colour = 0;
};

// Each test paints into the foreground draw list of an open toolkit frame and reads the vertices
// back. The frame begins after the base's SetUp and has to end before its TearDown.
class Paint : public zdtest::ToolkitContextTest {
 protected:
  void SetUp() override {
    ToolkitContextTest::SetUp();
    ImGui::NewFrame();
    list_ = ImGui::GetForegroundDrawList();
    painter_ = Painter{list_, 1.0f};
  }
  void TearDown() override {
    ImGui::EndFrame();
    ToolkitContextTest::TearDown();
  }
  // Taken before a paint call and passed to fills(), so that quads from earlier calls in the same
  // test don't count.
  std::size_t mark() const { return static_cast<std::size_t>(list_->VtxBuffer.Size); }
  // The quads written since `from`, four corners each (top-left first, bottom-right third).
  std::vector<Fill> fills(std::size_t from) const {
    std::vector<Fill> out;
    // Sixteen new vertices give four fills. This holds while the painters write nothing but quads;
    // a shape with another vertex count would shift the corners of those after it.
    for (int i = static_cast<int>(from); i + 3 < list_->VtxBuffer.Size; i += 4) {
      const ImDrawVert& a = list_->VtxBuffer[i];
      const ImDrawVert& c = list_->VtxBuffer[i + 2];
      out.push_back({RectF{a.pos.x, a.pos.y, c.pos.x, c.pos.y}, a.col});
    }
    return out;
  }
  static std::uint32_t colour(Role r) { return palette::straight_rgba(theme::current_palette()[r]); }

  ImDrawList* list_ = nullptr;
  Painter painter_;
};

TEST_F(Paint, SnappedFillKeepsAPixelAndUsesTwoTriangles) {
  painter_.pixels_per_point = 1.25f;
  const std::size_t from = mark();
  const int indices = list_->IdxBuffer.Size;
  // In pixels the edges are 10.1 x 1.25 = 12.625 and 10.3 x 1.25 = 12.875, and both round to 13.
  // The fill is then widened to pixels 13 to 14, which is 10.4 to 11.2 in points.
  paint::fill_rect_snapped(painter_, RectF{10.1f, 0, 10.3f, 1}, palette::Colour::rgb(1, 2, 3));
  const auto f = fills(from);
  ASSERT_EQ(f.size(), 1u);
  EXPECT_EQ(list_->IdxBuffer.Size - indices, 6);
  EXPECT_FLOAT_EQ(f[0].rect.min_x, 10.4f);
  EXPECT_FLOAT_EQ(f[0].rect.max_x, 11.2f) << "a thin fill is never zero pixels wide";
  EXPECT_EQ(f[0].colour, palette::Colour::rgb(1, 2, 3).value);

  // The palette keeps premultiplied channels; the vertices take straight ones.
  const std::size_t half = mark();
  // Alpha 0x80 is 128, so 0x40 becomes 64 x 255 / 128, rounded to 0x80; likewise 0x20 becomes 0x40
  // and 0x10 becomes 0x20. Alpha itself stays.
  paint::fill_rect_snapped(painter_, RectF{0, 0, 1, 1}, palette::Colour{0x80402010u});
  EXPECT_EQ(fills(half)[0].colour, 0x80804020u);

  // An inverted rectangle paints at most a zero-width fill.
  const std::size_t again = mark();
  paint::fill_rect_snapped(painter_, RectF{20, 0, 10, 1}, palette::Colour::rgb(1, 2, 3));
  EXPECT_LE(fills(again)[0].rect.max_x - fills(again)[0].rect.min_x, 0.0f);
}

TEST_F(Paint, BandAroundAFillCoversTheOuterRectangleOnce) {
  // At 1.25 pixels per point the edges land between pixels and are snapped; the band and the
  // inner fill snap alike, so every pixel centre of the outer rectangle is in exactly one of them.
  painter_.pixels_per_point = 1.25f;
  // Snapped, the left edges are at pixels 13 and 14 and the right ones at 112 and 113, so the band
  // is one pixel wide there.
  const RectF outer{10.3f, 20.1f, 90.6f, 60.2f}, inner{11.3f, 21.1f, 89.6f, 59.2f};
  const std::size_t from = mark();
  paint::fill_band_snapped(painter_, outer, inner, palette::Colour::rgb(1, 2, 3));
  const std::size_t band_end = mark();
  paint::fill_rect_snapped(painter_, inner, palette::Colour::rgb(4, 5, 6));
  const std::vector<Fill> all = fills(from);
  ASSERT_EQ(band_end - from, 16u) << "four edges";
  ASSERT_EQ(all.size(), 5u) << "four edges and the inner fill";
  const RectF whole = widgets::snap_rect(outer, 1.25f);
  int outside = 0;
  // The samples lie at n + 0.5 points and the snapped edges at multiples of 0.8, which never
  // coincide, so the strict comparisons below can't lose a sample on a shared edge.
  for (float y = 0.5f; y < 80; y += 1) {
    for (float x = 0.5f; x < 120; x += 1) {
      int covering = 0;
      for (const Fill& f : all) covering += x > f.rect.min_x && x < f.rect.max_x && y > f.rect.min_y && y < f.rect.max_y;
      const bool in = x > whole.min_x && x < whole.max_x && y > whole.min_y && y < whole.max_y;
      ASSERT_EQ(covering, in ? 1 : 0) << x << ", " << y;
      outside += !in;
    }
  }
  EXPECT_GT(outside, 0);

  // An inner rectangle reaching past the outer one leaves no edge there.
  const std::size_t again = mark();
  // The inner rectangle passes the outer one on the left and at the bottom. The right edge starts
  // at y = 1, below the top row, so the corner isn't painted twice.
  paint::fill_band_snapped(Painter{list_, 1.0f}, RectF{0, 0, 10, 10}, RectF{-5, 1, 9, 15}, palette::Colour::rgb(1, 2, 3));
  const auto edges = fills(again);
  ASSERT_EQ(edges.size(), 2u) << "the top and right edges only";
  EXPECT_EQ(edges[0].rect, (RectF{0, 0, 10, 1}));
  EXPECT_EQ(edges[1].rect, (RectF{9, 1, 10, 10}));
}

TEST_F(Paint, LinesAndDotsTurnAroundInARightToLeftSpan) {
  struct Case {
    bool rtl;
    RectF line, dot;
  };
  // The line's end point is included, so 10 to 19 fills 10 to 20; turned round in a span of 400
  // that is 380 to 390. The left-to-right case runs second and would show a span that outlived its
  // scope.
  for (const Case& c : {Case{true, {380, 5, 390, 6}, {399, 7, 400, 8}}, Case{false, {10, 5, 20, 6}, {0, 7, 1, 8}}}) {
    widgets::MirrorScope span(0, 400, c.rtl);
    const std::size_t from = mark();
    paint::draw_line(painter_, 10, 5, 19, 5, palette::Colour::rgb(0, 0, 0));
    paint::plot_dot(painter_, 0, 7, palette::Colour::rgb(0, 0, 0));
    const auto f = fills(from);
    ASSERT_EQ(f.size(), 2u);
    EXPECT_EQ(f[0].rect, c.line) << "rtl " << c.rtl;
    EXPECT_EQ(f[1].rect, c.dot) << "rtl " << c.rtl;
  }
}

TEST_F(Paint, EtchedSeparators) {
  std::size_t from = mark();
  paint::etched_separator(painter_, 10, 20, 30);
  // The second quad covers the last pixel of the shadow row, so it must be painted after it. The
  // light row below runs one point further, to 41.
  const std::vector<Fill> want{{{10, 20, 40, 21}, colour(Role::etch_shadow)},
                               {{39, 20, 40, 21}, colour(Role::etch_light)},
                               {{10, 21, 41, 22}, colour(Role::etch_light)}};
  auto f = fills(from);
  ASSERT_EQ(f.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(f[i].rect, want[i].rect) << i;
    EXPECT_EQ(f[i].colour, want[i].colour) << i;
  }

  widgets::MirrorScope span(0, 100, true);
  from = mark();
  paint::etched_vseparator(painter_, 10, 5, 8);  // a 2 pt column at 10 lands at 88
  f = fills(from);
  ASSERT_EQ(f.size(), 3u);
  // The two columns move together: unturned they span 10 to 12, so turned they start at 100 - 12 =
  // 88, with the first quad still on the left.
  EXPECT_EQ(f[0].rect, (RectF{88, 5, 89, 13}));
  EXPECT_EQ(f[1].rect, (RectF{88, 12, 89, 13}));
  EXPECT_EQ(f[2].rect, (RectF{89, 5, 90, 14}));
}

TEST_F(Paint, GroupFrameLeavesTheCaptionGap) {
  for (const bool rtl : {false, true}) {
    widgets::MirrorScope span(0, 200, rtl);
    const std::size_t from = mark();
    paint::frame_with_gap(painter_, RectF{10, 10, 110, 60}, std::pair{30.0f, 70.0f});
    const auto f = fills(from);
    ASSERT_EQ(f.size(), 5u);
    // Turned, the piece from 10 to 30 becomes 170 to 190. The two top pieces are the last quads in
    // the list, and the second begins one point after the gap's end at 70.
    const auto turn = [rtl](RectF r) { return rtl ? RectF{200 - r.max_x, r.min_y, 200 - r.min_x, r.max_y} : r; };
    EXPECT_EQ(f[3].rect, turn({10, 10, 30, 11})) << "top row up to the gap, rtl " << rtl;
    EXPECT_EQ(f[4].rect, turn({71, 10, 110, 11})) << "top row after the gap, rtl " << rtl;
    EXPECT_EQ(f[0].rect, turn({10, 10, 11, 60})) << "left edge, rtl " << rtl;
    for (const Fill& x : f) EXPECT_EQ(x.colour, colour(Role::group_line));
  }
}

TEST_F(Paint, FieldFrameBottomLineByState) {
  struct Case {
    FieldState state;
    Role bottom;
  };
  for (const Case& c : {Case{FieldState::normal, Role::field_bottom}, Case{FieldState::disabled, Role::field_disabled_border},
                        Case{FieldState::read_only, Role::field_readonly_border}}) {
    paint::sunken_frame(painter_, RectF{0, 0, 100, 24}, c.state);
    // The bottom line has to be the last quad painted: size - 4 is its first corner and size - 2
    // its bottom-right one, which must reach the frame's lower edge.
    const ImDrawVert& last = list_->VtxBuffer[list_->VtxBuffer.Size - 4];
    EXPECT_EQ(last.col, colour(c.bottom)) << static_cast<int>(c.state);
    EXPECT_FLOAT_EQ(list_->VtxBuffer[list_->VtxBuffer.Size - 2].pos.y, 24);
  }
}

TEST_F(Paint, DottedFocusMarkFollowsTheKeyboard) {
  // A copy, since installing another theme changes the current one; it is put back in the last
  // line. The EXPECT checks carry on after a failure, so that line is reached.
  const theme::Theme before = theme::current_theme();
  theme::Theme dotted = before;
  dotted.looks.focus = 0;
  theme::install_theme(dotted);

  std::size_t from = mark();
  paint::focus_rect(painter_, RectF{0, 0, 5, 5}, 0, false);
  EXPECT_TRUE(fills(from).empty()) << "no mark until a navigation key was pressed";
  paint::focus_rect(painter_, RectF{0, 0, 5, 5}, 0, true);
  std::vector<std::pair<float, float>> dots;
  for (const Fill& f : fills(from)) dots.emplace_back(f.rect.min_x, f.rect.min_y);
  // Top and bottom rows come first, then the left and right columns, with a dot at every second
  // point. The corners belong to both and are painted twice: 12 dots on 8 places.
  const std::vector<std::pair<float, float>> want{{0, 0}, {0, 4}, {2, 0}, {2, 4}, {4, 0}, {4, 4},
                                                  {0, 0}, {4, 0}, {0, 2}, {4, 2}, {0, 4}, {4, 4}};
  EXPECT_EQ(dots, want);

  // Escape shows no marks, Tab does, a click hides them again.
  widgets::UiState state;
  widgets::FrameInput input;
  widgets::set_current_window_state(&state, 1);
  widgets::set_current_input(&input);
  struct Step {
    widgets::Key key;
    bool click;
    bool shown;
  };
  // The steps share one state and build on each other: the click comes after Tab, so there is a
  // mark to hide. Key::other stands for no key press here.
  for (const Step& s : {Step{widgets::Key::escape, false, false}, Step{widgets::Key::tab, false, true},
                        Step{widgets::Key::other, true, false}}) {
    input.clear();
    if (s.key != widgets::Key::other) input.presses.push_back({s.key, {}, false});
    input.pointer_pressed = s.click;
    from = mark();
    paint::focus_rect_if(painter_, 7, true, RectF{0, 0, 5, 5});
    EXPECT_EQ(!fills(from).empty(), s.shown) << "key " << static_cast<int>(s.key) << " click " << s.click;
  }
  // Both pointers lead to locals of this test and have to be cleared before those go out of scope.
  widgets::set_current_input(nullptr);
  widgets::set_current_window_state(nullptr, 0);
  theme::install_theme(before);
}

TEST_F(Paint, BulletAndImageHint) {
  widgets::MirrorScope span(0, 100, true);
  // Unturned the dot covers 10 to 13, so turned it starts at 100 - 13 = 87. The returned rectangle
  // is the turned one.
  EXPECT_EQ(paint::bullet_dot(painter_, 10, 20, palette::Colour::rgb(0, 0, 0)), (RectF{87, 16, 90, 19}));
  EXPECT_EQ(paint::image_size_hint(RectF{0, 0, 16, 16}, 1.5f), (std::pair{24, 24}));
  EXPECT_EQ(paint::image_size_hint(RectF{10, 0, 5, 16}, 1.0f), (std::pair{0, 16}));
}

}  // namespace
