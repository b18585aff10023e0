// The scroll bar, the wheel and the scroll area in a real window: a dialog's scroll pane (700 x 900
// points of content in a 480 x 360 window) holding a scroll area with a long text. The wheel over
// the area scrolls the area and not the pane, the wheel beside it the pane; the pane's bar steps by
// its arrows (and repeats while one is held), pages by its track and follows a dragged thumb; the
// navigation keys scroll the area, and its Copy menu copies the whole text. In Hebrew the bars sit on the left and the horizontal bar runs
// from the right; in Japanese the area wraps between characters. Pointer and wheel input come from
// the X server (xdotool); values are read from the bars' and the area's nodes.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>

#include "ui/controls/scroll_area.h"
#include "ui/controls/scroll_bar.h"
#include "ui/dialog/scroll_pane.h"
#include "ui/menu/menu_window.h"
#include "ui/paint/primitives.h"
#include "ui/tests/controls_window.h"
#include "ui/theme/current_theme.h"

namespace {

using fixture::UiDriver;
using fixture::UiNode;
using fixture::UiWindow;
using widgets::NodeRole;

constexpr float kContentW = 800, kContentH = 900;
// The window (600 x 400) less the bars: the pane's view is 583 x 383; its vertical bar is 383
// long, a track of 349 with a thumb of round(383 x 349 / 900) = 149 and offsets up to 517.
constexpr float kViewW = 583, kViewH = 383, kLargest = 900 - kViewH;

std::string long_text(const std::string& word, int words) {
  std::string t;
  for (int i = 0; i < words; ++i) t += word + std::to_string(i) + " ";
  return t;
}

class ScrollWindow : public zdtest::ControlsWindow {
 protected:
  ScrollWindow() : ControlsWindow("ui-scroll-window") {}

  // The pane with the area 20 points into its content, 300 x 180.
  Body pane_with_area(const std::string& text, bool rtl) {
    return [text, rtl](float w, float h) {
      dialog::scroll_pane({0, 0, w, h}, "scroll-test", kContentW, kContentH, rtl, 1, [&](float x, float y) {
        ImGuiWindow* window = ImGui::GetCurrentWindow();
        const paint::Painter p{window->DrawList, ImGui::GetIO().DisplayFramebufferScale.x};
        const widgets::RectF area{x + 20, y + 20, x + 320, y + 200};
        paint::sunken_frame(p, widgets::mirror_rect(area), paint::FieldState::read_only);
        winui::scroll_area(window->GetID("notes"), area, text, theme::current_palette()[theme::Role::text], 13, true);
      });
    };
  }
};

float value_of(const UiNode& n) { return std::strtof(n.value.c_str(), nullptr); }

// The pane's bars span the window; the area's bar is shorter.
bool pane_bar(const UiNode& n, bool vertical) {
  return n.role == NodeRole::scroll_bar && n.name == (vertical ? "vertical" : "horizontal") &&
         (vertical ? n.rect.height > 300 : n.rect.width > 500);
}
bool area_bar(const UiNode& n) { return n.role == NodeRole::scroll_bar && n.name == "vertical" && n.rect.height < 300; }
bool area_node(const UiNode& n, const std::string& text) { return n.role == NodeRole::text && n.text == text; }

std::optional<UiNode> pane_at(UiDriver& d, const UiWindow& w, bool vertical, float want) {
  return zdtest::wait_for_match(d, w, [&](const UiNode& n) { return pane_bar(n, vertical) && value_of(n) == want; });
}

TEST_F(ScrollWindow, WheelHandOverArrowsRepeatPagesDragAndKeys) {
  const std::string text = long_text("word", 400);
  std::string failure;
  show({.title = "Scroll controls", .width = 600, .height = 400}, pane_with_area(text, false), [&](UiDriver& d, const UiWindow& w) {
    const std::string xid = x11_window("Scroll controls");
    const auto bar = zdtest::wait_for_match(d, w, [](const UiNode& n) { return pane_bar(n, true); });
    ASSERT_TRUE(bar) << "the pane shows its vertical bar";
    EXPECT_EQ(bar->rect.x, kViewW);
    EXPECT_EQ(bar->rect.height, kViewH) << "above the horizontal bar and the corner";
    ASSERT_TRUE(zdtest::wait_for_match(d, w, area_bar)) << "the long text has a bar of its own";

    // The wheel over the area: three lines a notch, the pane stays.
    pointer_to(xid, 100, 100);
    wheel(1);
    EXPECT_TRUE(zdtest::wait_for_match(d, w, [&](const UiNode& n) { return area_node(n, text) && n.value == "3"; }))
        << "a notch over the area scrolled it by three lines";
    EXPECT_TRUE(pane_at(d, w, true, 0)) << "the pane left the wheel to the area";
    // Beside the area: the pane scrolls, three lines of 16 points a notch.
    pointer_to(xid, 450, 300);
    wheel(2);
    EXPECT_TRUE(pane_at(d, w, true, 96)) << "two notches beside the area scrolled the pane";
    EXPECT_TRUE(zdtest::wait_for_match(d, w, [&](const UiNode& n) { return area_node(n, text) && n.value == "3"; }));
    wheel(-2);
    EXPECT_TRUE(pane_at(d, w, true, 0));

    // The end arrow (the bar's last 17 points): one line of 16 points a click.
    pointer_to(xid, 591, kViewH - 8);
    button("click");
    EXPECT_TRUE(pane_at(d, w, true, 16)) << "a click on the end arrow";
    pointer_to(xid, 591, 5);
    button("click");
    EXPECT_TRUE(pane_at(d, w, true, 0)) << "a click on the start arrow";
    // Held: the first step at once, more after 0.4 s, until the button goes up.
    pointer_to(xid, 591, kViewH - 8);
    button("mousedown");
    const auto repeated = zdtest::wait_for_match(d, w, [](const UiNode& n) { return pane_bar(n, true) && value_of(n) >= 96; });
    button("mouseup");
    ASSERT_TRUE(repeated) << "a held arrow repeats";
    // Two frames, each begun after the last ended, the second after the release was sent: it has
    // seen the release. (Each pointer move on the arrow makes a frame.)
    const auto frames_on_the_arrow = [&] {
      for (const float y : {kViewH - 9, kViewH - 8}) {
        const std::uint64_t before = zdtest::frame_count(d, w);
        pointer_to(xid, 591, y);
        if (!zdtest::wait_frame_after(d, w, before)) return false;
      }
      return true;
    };
    ASSERT_TRUE(frames_on_the_arrow());
    const auto released = zdtest::wait_for_match(d, w, [](const UiNode& n) { return pane_bar(n, true); });
    ASSERT_TRUE(released);
    // Frames later, the pane has not moved on.
    ASSERT_TRUE(frames_on_the_arrow());
    const auto still = zdtest::wait_for_match(d, w, [](const UiNode& n) { return pane_bar(n, true); });
    EXPECT_EQ(still->value, released->value) << "the repeat ended with the release";

    // Page clicks on the track after the thumb: a view (383 points) a click, up to the end.
    ASSERT_TRUE(d.set_value(w, *still, "0"));
    ASSERT_TRUE(pane_at(d, w, true, 0));
    pointer_to(xid, 591, 330);
    button("click");
    EXPECT_TRUE(pane_at(d, w, true, kViewH)) << "a click on the track pages";
    button("click");
    EXPECT_TRUE(pane_at(d, w, true, kLargest)) << "the next page stops at the end";

    // Drag: the thumb (149 points at 17) grabbed 33 points in keeps that point under the pointer.
    ASSERT_TRUE(d.set_value(w, *still, "0"));
    ASSERT_TRUE(pane_at(d, w, true, 0));
    // The pointer's frame first, so that the next frame is the press's: the press is seen where it
    // began before the pointer moves on.
    const std::uint64_t before_move = zdtest::frame_count(d, w);
    pointer_to(xid, 591, 50);
    ASSERT_TRUE(zdtest::wait_frame_after(d, w, before_move));
    const std::uint64_t before_press = zdtest::frame_count(d, w);
    button("mousedown");
    ASSERT_TRUE(zdtest::wait_frame_after(d, w, before_press));
    pointer_to(xid, 591, 100);
    pointer_to(xid, 591, 150);
    const float want = (150.0f - 33 - 17) / (349 - 149) * kLargest;
    EXPECT_TRUE(zdtest::wait_for_match(
        d, w, [&](const UiNode& n) { return pane_bar(n, true) && std::abs(value_of(n) - want) < 0.5f; }))
        << "the dragged thumb follows the pointer";
    pointer_to(xid, 591, kViewH - 1);
    EXPECT_TRUE(pane_at(d, w, true, kLargest)) << "dragged past the end: the largest offset";
    button("mouseup");

    // The navigation keys scroll the area: End shows the last lines, Up one line back.
    ASSERT_TRUE(d.send_key(w, "End"));
    const auto at_end = zdtest::wait_for_match(d, w, [&](const UiNode& n) { return area_node(n, text) && value_of(n) > 20; });
    ASSERT_TRUE(at_end);
    ASSERT_TRUE(d.send_key(w, "Up"));
    EXPECT_TRUE(zdtest::wait_for_match(
        d, w, [&](const UiNode& n) { return area_node(n, text) && value_of(n) == value_of(*at_end) - 1; }));
    ASSERT_TRUE(d.send_key(w, "Home"));
    EXPECT_TRUE(zdtest::wait_for_match(d, w, [&](const UiNode& n) { return area_node(n, text) && n.value == "0"; }));
    ASSERT_TRUE(d.send_key(w, "PageDown"));
    EXPECT_TRUE(zdtest::wait_for_match(d, w, [&](const UiNode& n) { return area_node(n, text) && n.value == "12"; }))
        << "a page is the 13 visible lines less one";
    ASSERT_TRUE(d.set_value(w, *still, "0"));
    ASSERT_TRUE(pane_at(d, w, true, 0));
    // A right-click over the area offers the Copy menu, which copies the whole text.
    pointer_to(xid, 100, 100);
    button("click", 3);
    const auto menu = d.wait_for_window(chrome::level_title(0));
    ASSERT_TRUE(menu) << "the Copy menu opened";
    const auto copy = d.wait_for_node(*menu, NodeRole::menu_item, "Copy");
    ASSERT_TRUE(copy);
    ASSERT_TRUE(d.press(*menu, *copy));
    EXPECT_TRUE(zdtest::wait_for_match(d, w, [&](const UiNode& n) {
      return area_node(n, text) && std::ranges::none_of(d.windows(), [](const UiWindow& x) {
               return x.title == chrome::level_title(0);
             });
    })) << "the menu closed";
    EXPECT_EQ(run_tool({"/usr/bin/xclip", "-o", "-selection", "clipboard"}), text);

    const std::uint64_t before_hover = zdtest::frame_count(d, w);
    pointer_to(xid, 591, 200);
    ASSERT_TRUE(zdtest::wait_frame_after(d, w, before_hover));
    EXPECT_TRUE(d.screenshot(w, artefacts() / "scroll-english.png"));
  });
}

TEST_F(ScrollWindow, RightToLeftBarsInHebrew) {
  const std::string text = long_text("\u05e9\u05dc\u05d5\u05dd", 300);
  show({.title = "Scroll Hebrew", .width = 600, .height = 400, .language = "he", .right_to_left = true}, pane_with_area(text, true),
       [&](UiDriver& d, const UiWindow& w) {
         const std::string xid = x11_window("Scroll Hebrew");
         const auto vbar = zdtest::wait_for_match(d, w, [](const UiNode& n) { return pane_bar(n, true); });
         ASSERT_TRUE(vbar);
         EXPECT_EQ(vbar->rect.x, 0) << "the vertical bar on the left";
         const auto abar = zdtest::wait_for_match(d, w, area_bar);
         ASSERT_TRUE(abar);
         EXPECT_EQ(abar->rect.x, 600 - 320 + 1) << "the area's bar at its left edge, in the mirrored area";
         // The horizontal bar runs from the right: its right end is the start arrow.
         pointer_to(xid, 595, kViewH + 8);
         button("click");
         EXPECT_TRUE(pane_at(d, w, false, 0)) << "the start arrow on the right steps back, held at 0";
         pointer_to(xid, 22, kViewH + 8);
         button("click");
         EXPECT_TRUE(pane_at(d, w, false, 16)) << "the end arrow on the left steps on";
         // The wheel over the (mirrored) area scrolls it.
         pointer_to(xid, 450, 100);
         wheel(1);
         EXPECT_TRUE(zdtest::wait_for_match(d, w, [&](const UiNode& n) { return area_node(n, text) && n.value == "3"; }));
         EXPECT_TRUE(pane_at(d, w, true, 0));
         EXPECT_TRUE(d.screenshot(w, artefacts() / "scroll-hebrew.png"));
       });
}

// Also: the desktop's own lines per notch (KDE's setting) replace the three.
TEST_F(ScrollWindow, JapaneseTextWrapsAndScrolls) {
  std::ofstream(dir_ / "kdeglobals") << "[KDE]\nWheelScrollLines=5\n";
  std::string text;
  for (int i = 0; i < 60; ++i) text += "\u30c0\u30a6\u30f3\u30ed\u30fc\u30c9\u304c\u5b8c\u4e86\u3057\u307e\u3057\u305f\u3002";
  show({.title = "Scroll Japanese", .width = 600, .height = 400, .language = "ja"}, pane_with_area(text, false), [&](UiDriver& d, const UiWindow& w) {
    const std::string xid = x11_window("Scroll Japanese");
    ASSERT_TRUE(zdtest::wait_for_match(d, w, area_bar)) << "the text without spaces wrapped into more lines than fit";
    pointer_to(xid, 100, 100);
    wheel(1);
    EXPECT_TRUE(zdtest::wait_for_match(d, w, [&](const UiNode& n) { return area_node(n, text) && n.value == "5"; }))
        << "five lines a notch, as the desktop sets it";
    EXPECT_TRUE(d.screenshot(w, artefacts() / "scroll-japanese.png"));
  });
}

}  // namespace
