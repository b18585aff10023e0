// The scroll bar's rules: thumb length and place, the part under the pointer, step and page
// clicks, dragging, clamping; the held-button repeat as a function of time; wheel lines per notch
// from the desktop's setting and whole rows from fractions of a row.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <vector>

#include "testing/temp_folder.h"
#include "ui/controls/press_repeat.h"
#include "ui/controls/scroll_bar.h"
#include "ui/controls/wheel_lines.h"
#include "ui/controls/wheel_scroll.h"

namespace {

using winui::bar_geometry;
using winui::BarGeometry;
using winui::BarPart;

TEST(ScrollBarRules, ThumbLengthAndPlace) {
  struct Case {
    const char* name;
    float length, content, visible, offset;
    BarGeometry want;
  };
  const Case cases[] = {
      // L, T, M, u, s
      {"half shown, at the top", 234, 400, 200, 0, {234, 200, 200, 100, 17}},
      {"half shown, at the end", 234, 400, 200, 200, {234, 200, 200, 100, 117}},
      {"half shown, midway", 234, 400, 200, 100, {234, 200, 200, 100, 67}},
      {"all shown: the thumb fills the track", 234, 100, 200, 50, {234, 200, 0, 200, 17}},
      {"no content: the thumb fills the track", 234, 0, 200, 0, {234, 200, 0, 200, 17}},
      {"very long content: 8 points", 234, 1e7f, 10, 0, {234, 200, 1e7f - 10, 8, 17}},
      {"track shorter than 8", 39, 1000, 10, 0, {39, 5, 990, 5, 17}},
      {"34 points or less: no track", 30, 1000, 10, 500, {30, 0, 990, 0, 17}},
      {"thumb rounded", 134, 3, 1, 1, {134, 100, 2, 33, 17 + 34}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(bar_geometry(c.length, c.content, c.visible, c.offset), c.want);
  }
}

TEST(ScrollBarRules, PartsStepsAndPages) {
  // Thumb 100 long at 67..166 in a bar of 234.
  const BarGeometry g = bar_geometry(234, 400, 200, 100);
  struct Case {
    const char* name;
    float p;
    BarPart part;
    float after;  // offset 100 after one step click, line step 16, page 200
  };
  const Case cases[] = {
      {"start arrow", 0, BarPart::start_arrow, 84},
      {"start arrow's last point", 16.5f, BarPart::start_arrow, 84},
      {"track before the thumb", 17, BarPart::track, -100},
      {"thumb's first cell", 67, BarPart::thumb, 100},
      {"thumb's last cell", 166, BarPart::thumb, 100},
      {"track after the thumb", 167, BarPart::track, 300},
      {"end arrow", 217, BarPart::end_arrow, 116},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(winui::bar_part_at(g, c.p), c.part);
    EXPECT_EQ(winui::step_offset(g, c.p, 16, 200, 100), c.after);
  }
  // A bar without a track still steps: backwards in its first 17 points, forwards elsewhere.
  const BarGeometry tiny = bar_geometry(30, 1000, 10, 5);
  EXPECT_EQ(winui::step_offset(tiny, 3, 1, 10, 5), 4);
  EXPECT_EQ(winui::step_offset(tiny, 20, 1, 10, 5), 6);
}

TEST(ScrollBarRules, DragKeepsTheGrabbedPointAndClamps) {
  const BarGeometry g = bar_geometry(234, 400, 200, 0);  // thumb 17..116, travel 100 for 200
  // Grabbed 30 points into the thumb: the thumb's start follows the pointer less 30.
  EXPECT_EQ(winui::drag_offset(g, 47, 30, 0), 0);
  EXPECT_EQ(winui::drag_offset(g, 97, 30, 0), 100);
  EXPECT_EQ(winui::clamp_offset(g, winui::drag_offset(g, 500, 30, 0)), 200) << "beyond the end: M";
  EXPECT_EQ(winui::clamp_offset(g, winui::drag_offset(g, -50, 30, 0)), 0) << "before the start: 0";
  const BarGeometry full = bar_geometry(234, 100, 200, 0);
  EXPECT_EQ(winui::drag_offset(full, 150, 10, 0), 0) << "a thumb that fills its track cannot be dragged";
  const BarGeometry shrunk = bar_geometry(234, 300, 200, 250);
  EXPECT_EQ(winui::clamp_offset(shrunk, 250), 100) << "an offset past a shrunken content comes back to M";
  EXPECT_EQ(winui::clamp_offset(full, 50), 0) << "content that fits forces 0";
  EXPECT_EQ(winui::clamp_offset(g, std::numeric_limits<float>::quiet_NaN()), 0);
}

// The schedule of a held press, frame by frame: times in seconds.
TEST(PressRepeat, FiresAtOnceThenAfter400msThenEvery50ms) {
  struct Frame {
    double now;
    bool down, inside;
    bool fire;
  };
  const std::vector<Frame> frames = {
      {10.00, true, true, true},    // the press
      {10.20, true, true, false},   // waiting for the delay
      {10.40, true, true, true},    // 0.4 s later
      {10.42, true, true, false},
      {10.451, true, true, true},   // then every 0.05 s
      {10.501, true, true, true},
      {10.53, true, false, false},  // moved off: nothing, the schedule stays
      {10.60, true, false, false},
      {10.61, true, true, true},    // back on: the repeat due at 10.55 fires
      {10.62, true, true, true},    // and the one due at 10.60
      {10.63, true, true, false},
      {10.64, false, false, false},  // released
      {10.65, true, true, true},     // a new press fires at once
  };
  std::optional<double> stored;
  for (const Frame& f : frames) {
    SCOPED_TRACE(f.now);
    const winui::RepeatStep step = winui::repeat_step(stored, f.now, f.down, f.inside);
    EXPECT_EQ(step.fire, f.fire);
    if (!f.down) {
      EXPECT_FALSE(step.next);
      EXPECT_FALSE(step.repaint_in) << "nothing is held: no frame asked for";
    } else {
      ASSERT_TRUE(step.repaint_in);
      EXPECT_GE(*step.repaint_in, f.inside ? 0.01 : 0.05 - 1e-9);
    }
    stored = step.next;
  }
  // The frame of the next repeat is asked for.
  const winui::RepeatStep first = winui::repeat_step(std::nullopt, 5, true, true);
  EXPECT_NEAR(*first.repaint_in, 0.4, 1e-9);
  const winui::RepeatStep late = winui::repeat_step(5.4, 5.5, true, true);
  EXPECT_NEAR(*late.next, 5.45, 1e-9);
  EXPECT_NEAR(*late.repaint_in, 0.01, 1e-9) << "a schedule behind the clock asks again soon, not at once";
}

TEST(WheelLines, FromTheDesktopSettingOrThree) {
  struct Case {
    const char* name;
    const char* text;
    std::optional<std::uint32_t> want;
  };
  const Case cases[] = {
      {"set", "[General]\nfoo=1\n[KDE]\nWheelScrollLines=5\n", 5},
      {"spaces and CRLF", "[KDE]\r\n WheelScrollLines = 7 \r\n", 7},
      {"another group's key", "[Mouse]\nWheelScrollLines=5\n[KDE]\nSingleClick=false\n", std::nullopt},
      {"zero", "[KDE]\nWheelScrollLines=0\n", std::nullopt},
      {"negative", "[KDE]\nWheelScrollLines=-2\n", std::nullopt},
      {"not a number", "[KDE]\nWheelScrollLines=lots\n", std::nullopt},
      {"last one wins", "[KDE]\nWheelScrollLines=2\nWheelScrollLines=9\n", 9},
      {"commented", "[KDE]\n#WheelScrollLines=5\n", std::nullopt},
      {"empty", "", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(winui::parse_wheel_scroll_lines(c.text), c.want);
  }
  EXPECT_EQ(winui::lines_per_notch(std::nullopt, 12), 3) << "no answer: three lines";
  EXPECT_EQ(winui::lines_per_notch(winui::kWheelPageScroll, 12), 12) << "page scrolling: a page a notch";
  EXPECT_EQ(winui::lines_per_notch(5, 12), 5);

  const auto dir = fixture::make_temp_folder("wheel-lines");
  EXPECT_EQ(winui::desktop_wheel_lines(dir / "kdeglobals"), std::nullopt) << "no file";
  std::ofstream(dir / "kdeglobals") << "[KDE]\nWheelScrollLines=4\n";
  EXPECT_EQ(winui::desktop_wheel_lines(dir / "kdeglobals"), 4u);
  std::filesystem::remove_all(dir);
}

TEST(WheelRows, FractionsAddUpToWholeRows) {
  struct Case {
    const char* name;
    float rest, sum;
    winui::WholeRows want;
  };
  const Case cases[] = {
      {"three rows", 0, 3, {3, 0}},
      {"a fraction waits", 0, 0.25f, {0, 0.25f}},
      {"fractions reach a row", 0.75f, 0.25f, {1, 0}},
      {"backwards, towards zero", 0, -1.5f, {-1, -0.5f}},
      {"a backward turn eats the rest", 0.5f, -0.75f, {0, -0.25f}},
      {"not a number", 0, std::numeric_limits<float>::quiet_NaN(), {0, 0}},
      {"saturates", 0, 1e30f, {std::numeric_limits<std::int64_t>::max(), 0}},
      {"saturates backwards", 0, -1e30f, {std::numeric_limits<std::int64_t>::min(), 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(winui::whole_rows(c.rest, c.sum), c.want);
  }
  // Quarter notches over eight frames: two whole rows.
  float rest = 0;
  std::int64_t rows = 0;
  for (int i = 0; i < 8; ++i) {
    const winui::WholeRows r = winui::whole_rows(rest, 0.25f);
    rows += r.rows;
    rest = r.rest;
  }
  EXPECT_EQ(rows, 2);
}

}  // namespace
