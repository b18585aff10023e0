// The zoom levels and the zoom keys: one factor for the whole program, moved level by level.
#include "ui/window/zoom.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using widgets::Key;

// The zoom factor is shared by the whole process, so it goes back to 1.0 around each test; a
// factor left by one test would otherwise decide the next one's result.
class Zoom : public ::testing::Test {
 protected:
  void SetUp() override { window::set_zoom_factor(1.0f); }
  void TearDown() override { window::set_zoom_factor(1.0f); }
};

TEST_F(Zoom, NearestLevelPrefersTheLowerOfTwoAndHoldsTheEnds) {
  struct Case {
    double percent;
    std::uint16_t level;
  };
  // 112.5 is equally far from 100 and 125 and goes to the lower. 160 is 10 from 150 but 15 from
  // 175, and 165 the reverse. Values beyond the levels land on 100 or 200.
  for (const Case c : {Case{112, 100}, Case{113, 125}, Case{112.5, 100}, Case{160, 150}, Case{165, 175},
                       Case{0, 100}, Case{40, 100}, Case{260, 200}, Case{1000, 200}}) {
    EXPECT_EQ(window::nearest_zoom_level(c.percent), c.level) << c.percent;
  }
}

TEST_F(Zoom, KeysMoveOneLevelFromTheNearestAndAreTakenOutOfTheInput) {
  struct Case {
    float factor;
    Key key;
    bool shift;
    float after;
  };
  const Case cases[] = {
      {1.1f, Key::plus, true, 1.25f},   // between levels: one step up from the nearest
      {1.0f, Key::equals, false, 1.25f},
      {1.5f, Key::minus, false, 1.25f},
      {1.0f, Key::minus, false, 1.0f},  // held at the ends
      {2.0f, Key::plus, false, 2.0f},
      {1.0f, Key::num0, false, 1.0f},
      {1.75f, Key::num0, false, 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.factor << " key " << static_cast<int>(c.key));
    window::set_zoom_factor(c.factor);
    widgets::FrameInput in;
    // A press with the same modifiers but no zoom key goes first, to show that only the zoom key's
    // press is taken.
    in.presses.push_back({Key::a, {false, true, false, true}});
    in.presses.push_back({c.key, {false, true, c.shift, true}});
    window::snap_zoom_keys(in);
    EXPECT_FLOAT_EQ(window::zoom_factor(), c.after);
    // This holds even where the factor stays put, as for minus at 1.0 or plus at 2.0.
    EXPECT_TRUE(in.presses[1].consumed) << "a later control would zoom again or type the key";
    EXPECT_FALSE(in.presses[0].consumed);
  }
}

TEST_F(Zoom, KeysWithoutCtrlOrWithAltAreNotZoomKeys) {
  for (const widgets::Mods mods : {widgets::Mods{}, widgets::Mods{true, true, false, true}}) {
    widgets::FrameInput in;
    in.presses.push_back({Key::plus, mods});
    EXPECT_FALSE(window::snap_zoom_keys(in));
    EXPECT_FLOAT_EQ(window::zoom_factor(), 1.0f);
    EXPECT_FALSE(in.presses[0].consumed);
  }
}

TEST_F(Zoom, TheFirstZoomKeyOfTheFrameWinsInTheOrderResetUpDown) {
  widgets::FrameInput in;
  // Minus is pressed first, yet reset wins; going by press order would give 125 from 150. The
  // losing press stays unconsumed.
  in.presses.push_back({Key::minus, {false, true, false, true}});
  in.presses.push_back({Key::num0, {false, true, false, true}});
  window::set_zoom_factor(1.5f);
  EXPECT_EQ(window::zoom_shortcut_level(in, 150), std::optional<std::uint16_t>(100));
  EXPECT_FALSE(in.presses[0].consumed);
  EXPECT_TRUE(in.presses[1].consumed);
}

TEST_F(Zoom, SettingsSnapToALevelButAnOverrideIsKeptAsItIs) {
  window::set_zoom_level(165);
  EXPECT_FLOAT_EQ(window::zoom_factor(), 1.75f);
  window::set_zoom_level(160);
  EXPECT_FLOAT_EQ(window::zoom_factor(), 1.5f);
  // Read after the level changes, so the increase checked below comes from the 1.1 override alone.
  const std::uint64_t before = window::zoom_generation();
  window::set_zoom_factor(1.1f);
  EXPECT_FLOAT_EQ(window::zoom_factor(), 1.1f);
  EXPECT_FLOAT_EQ(window::points_to_pixels(20.0f), 22.0f);
  EXPECT_GT(window::zoom_generation(), before);
  // 9.0 is held at 4.0, twice the highest level: an override has a wider range than the levels.
  window::set_zoom_factor(9.0f);
  EXPECT_FLOAT_EQ(window::zoom_factor(), 4.0f);
}

}  // namespace
