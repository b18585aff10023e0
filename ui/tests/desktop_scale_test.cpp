// The desktop's scale as the desktop's toolkits read it: Xft.dpi of the X resources first, then
// GDK_SCALE, then QT_SCALE_FACTOR; what is no number, or out of bounds, is passed over.
#include <gtest/gtest.h>

#include <optional>
#include <string_view>

#include "ui/window/desktop_scale.h"

namespace {

TEST(DesktopScale, TakesTheFirstSourceThatNamesOne) {
  using Text = std::optional<std::string_view>;
  struct Case {
    Text resources, gdk, qt;
    float scale;
  };
  const Case cases[] = {
      {"Xft.dpi:\t192\n", std::nullopt, std::nullopt, 2.0f},
      {"Xcursor.size:\t48\nXft.dpi:  144\nXft.antialias:\t1\n", "3", std::nullopt, 1.5f},  // among others
      {"Xft.dpi:\t96\n", "2", "2", 1.0f},                    // the resources say 1: that is the answer
      {"Xft.dpi:\tbig\n", "2", std::nullopt, 2.0f},          // no number: the next source
      {"Xft.dpi:\t1000\n", std::nullopt, "1.25", 1.25f},     // out of bounds
      {"Xft.antialias:\t1\n", std::nullopt, std::nullopt, 1.0f},
      {std::nullopt, "2", "3", 2.0f},
      {std::nullopt, "0", "1.75", 1.75f},                    // GDK_SCALE 0 is none
      {std::nullopt, " 2 ", std::nullopt, 2.0f},
      {std::nullopt, "2x", "9", 1.0f},
      {std::nullopt, std::nullopt, std::nullopt, 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.resources.value_or("-") << " | " << c.gdk.value_or("-") << " | "
                                    << c.qt.value_or("-"));
    EXPECT_FLOAT_EQ(window::desktop_scale_from(c.resources, c.gdk, c.qt), c.scale);
  }
}

}  // namespace
