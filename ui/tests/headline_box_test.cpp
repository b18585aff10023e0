// The headline box: 14 points more for every line of explanation beyond the second; in a real
// window in English, Hebrew and Japanese a one-line box stays 84 points high and a long one grows
// by whole lines one frame after it measured them (the call returns the height it has); a headline
// too wide for one line takes two and the box a line more.
#include <gtest/gtest.h>
#include <imgui.h>

#include <atomic>
#include <cmath>
#include <string>

#include "ui/controls/headline_box.h"
#include "ui/tests/controls_window.h"

namespace {

// Checks the height rule on plain numbers, without a window. The window test below can only tell
// that growth comes in whole steps, so the exact amount for each line count is pinned here.
TEST(HeadlineBoxRules, GrowsByWholeLinesBeyondTheSecond) {
  struct Case {
    std::size_t lines;
    float extra;
  };
  // Each row is (lines - 2) * 14, held at zero for two lines or fewer: 10 lines give 8 * 14 = 112.
  // The rows for 0 and 1 matter because the count is unsigned, and a bare subtraction of 2 would
  // wrap to a huge number.
  const Case cases[] = {{0, 0}, {1, 0}, {2, 0}, {3, 14}, {4, 28}, {10, 112}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines);
    EXPECT_EQ(dialogs::headline_extra_height(c.lines), c.extra);
    // A headline on two lines puts the explanation a line lower.
    EXPECT_EQ(dialogs::headline_extra_height(c.lines, dialogs::kHeadlineLineHeight),
              c.extra + dialogs::kHeadlineLineHeight);
  }
}

// One language's input for the window test. At the test's width of 520 points the short body must
// stay within two lines and the long one must need at least three, or the expected heights no
// longer hold.
struct Texts {
  const char* code;
  bool rtl;
  const char* headline;
  const char* short_body;
  const char* long_body;
  // Set by hand, not measured: rewording a headline so that it wraps differently means changing
  // this too, since the expected heights of both boxes are shifted by it.
  bool two_line_headline;  // too wide for one line: wrapped onto two
};
const Texts kTexts[] = {
    {"en", false, "Catch downloads from your browser and from everywhere else on the page you are on",
     "Add the extension to your browser.",
     "The extension hands the links you click to the program, so that downloads start here with every "
     "connection the program can open. It also offers the videos of the page you are on, and remembers "
     "which sites you never want it to catch. Nothing is sent anywhere else; you can turn it off at any "
     "time from the browser's own list of extensions.",
     true},
    {"he", true, "\u05ea\u05e4\u05d9\u05e1\u05ea \u05d4\u05d5\u05e8\u05d3\u05d5\u05ea \u05de\u05d4\u05d3\u05e4\u05d3\u05e4\u05df",
     "\u05d4\u05d5\u05e1\u05d9\u05e4\u05d5 \u05d0\u05ea \u05d4\u05ea\u05d5\u05e1\u05e3 \u05dc\u05d3\u05e4\u05d3\u05e4\u05df.",
     "\u05d4\u05ea\u05d5\u05e1\u05e3 \u05de\u05e2\u05d1\u05d9\u05e8 \u05dc\u05ea\u05d5\u05db\u05e0\u05d4 \u05d0\u05ea "
     "\u05d4\u05e7\u05d9\u05e9\u05d5\u05e8\u05d9\u05dd \u05e9\u05d0\u05ea\u05dd \u05dc\u05d5\u05d7\u05e6\u05d9\u05dd "
     "\u05e2\u05dc\u05d9\u05d4\u05dd, \u05db\u05da \u05e9\u05d4\u05d4\u05d5\u05e8\u05d3\u05d5\u05ea "
     "\u05de\u05ea\u05d7\u05d9\u05dc\u05d5\u05ea \u05db\u05d0\u05df \u05e2\u05dd \u05db\u05dc "
     "\u05d4\u05d7\u05d9\u05d1\u05d5\u05e8\u05d9\u05dd \u05e9\u05d4\u05ea\u05d5\u05db\u05e0\u05d4 "
     "\u05d9\u05db\u05d5\u05dc\u05d4 \u05dc\u05e4\u05ea\u05d5\u05d7. \u05d4\u05d5\u05d0 \u05de\u05e6\u05d9\u05e2 "
     "\u05d2\u05dd \u05d0\u05ea \u05d4\u05e1\u05e8\u05d8\u05d5\u05e0\u05d9\u05dd \u05e9\u05dc "
     "\u05d4\u05d3\u05e3 \u05e9\u05d1\u05d5 \u05d0\u05ea\u05dd \u05e0\u05de\u05e6\u05d0\u05d9\u05dd, "
     "\u05d5\u05d6\u05d5\u05db\u05e8 \u05d0\u05d9\u05dc\u05d5 \u05d0\u05ea\u05e8\u05d9\u05dd "
     "\u05dc\u05e2\u05d5\u05dc\u05dd \u05dc\u05d0 \u05dc\u05ea\u05e4\u05d5\u05e1. \u05d3\u05d1\u05e8 "
     "\u05dc\u05d0 \u05e0\u05e9\u05dc\u05d7 \u05dc\u05e9\u05d5\u05dd \u05de\u05e7\u05d5\u05dd "
     "\u05d0\u05d7\u05e8; \u05d0\u05e4\u05e9\u05e8 \u05dc\u05db\u05d1\u05d5\u05ea \u05d0\u05d5\u05ea\u05d5 "
     "\u05d1\u05db\u05dc \u05e2\u05ea \u05de\u05e8\u05e9\u05d9\u05de\u05ea \u05d4\u05ea\u05d5\u05e1\u05e4\u05d9\u05dd "
     "\u05e9\u05dc \u05d4\u05d3\u05e4\u05d3\u05e4\u05df \u05e2\u05e6\u05de\u05d5, \u05d5\u05dc\u05d4\u05e4\u05e2\u05d9\u05dc "
     "\u05d0\u05d5\u05ea\u05d5 \u05e9\u05d5\u05d1 \u05de\u05ea\u05d9 \u05e9\u05ea\u05e8\u05e6\u05d5.",
     false},
    {"ja", false, "\u30d6\u30e9\u30a6\u30b6\u30fc\u304b\u3089\u306e\u30c0\u30a6\u30f3\u30ed\u30fc\u30c9\u3092\u53d6\u308a\u8fbc\u3080",
     "\u30d6\u30e9\u30a6\u30b6\u30fc\u306b\u62e1\u5f35\u6a5f\u80fd\u3092\u8ffd\u52a0\u3057\u307e\u3059\u3002",
     "\u62e1\u5f35\u6a5f\u80fd\u306f\u30af\u30ea\u30c3\u30af\u3057\u305f\u30ea\u30f3\u30af\u3092\u30d7\u30ed\u30b0\u30e9\u30e0"
     "\u306b\u6e21\u3057\u3001\u30d7\u30ed\u30b0\u30e9\u30e0\u304c\u958b\u3051\u308b\u3059\u3079\u3066\u306e\u63a5\u7d9a"
     "\u3067\u30c0\u30a6\u30f3\u30ed\u30fc\u30c9\u3092\u59cb\u3081\u307e\u3059\u3002\u958b\u3044\u3066\u3044\u308b\u30da"
     "\u30fc\u30b8\u306e\u52d5\u753b\u3082\u63d0\u6848\u3057\u3001\u53d6\u308a\u8fbc\u307e\u306a\u3044\u30b5\u30a4\u30c8"
     "\u3092\u899a\u3048\u3066\u304a\u304d\u307e\u3059\u3002\u307b\u304b\u306e\u5834\u6240\u3078\u306f\u4f55\u3082\u9001"
     "\u4fe1\u3057\u307e\u305b\u3093\u3002\u30d6\u30e9\u30a6\u30b6\u30fc\u306e\u62e1\u5f35\u6a5f\u80fd\u306e\u4e00\u89a7"
     "\u304b\u3089\u3044\u3064\u3067\u3082\u7121\u52b9\u306b\u3067\u304d\u307e\u3059\u3002",
     false},
};

// Adds only a name to the base fixture; the show() and artefacts() used below are inherited.
class HeadlineBoxWindow : public zdtest::ControlsWindow {
 protected:
  HeadlineBoxWindow() : ControlsWindow("ui-headline-box") {}
};

// Draws a short and a long box together in one window per language, waits until the long one has
// grown, then checks the last heights the calls returned. Those values are the extra above 84
// points, so an ungrown box gives 0.
TEST_F(HeadlineBoxWindow, ShortStaysLongGrowsInThreeLanguages) {
  for (const Texts& t : kTexts) {
    SCOPED_TRACE(t.code);
    // Written by the drawing callback and read by the driving one while frames go on, hence
    // atomic. They start at -1 because 0 is a real result; a box that was never drawn then fails
    // the checks. Declared inside the loop, they start afresh for each language.
    std::atomic<float> short_extra = -1, long_extra = -1;
    std::atomic<int> frames = 0;
    const std::string title = std::string("Headline ") + t.code;
    show({.title = title, .width = 600, .height = 340, .language = t.code, .right_to_left = t.rtl},
         [&](float, float) {
           const paint::Painter p{ImGui::GetWindowDrawList(), ImGui::GetIO().DisplayFramebufferScale.x};
           // Salts of each language's own: the grown heights outlive the window.
           short_extra = dialogs::headline_box(p, 40, 10, 520, std::string("short-banner-") + t.code, t.headline,
                                               t.short_body);
           // The second box starts at 120: the first ends at 10 + 84 = 94, which leaves 26 points
           // for a headline's second line. The different salt prefixes keep the two boxes of one
           // window apart.
           long_extra = dialogs::headline_box(p, 40, 120, 520, std::string("long-banner-") + t.code, t.headline,
                                              t.long_body);
           // Counted last, so a count of 2 means both boxes have stored their heights from two
           // complete frames.
           ++frames;
         },
         [&](fixture::UiDriver& d, const fixture::UiWindow& w) {
           // The long box takes its height in a frame after the one that measured it; the first frame
           // drew it 84 points high.
           const auto deadline = std::chrono::steady_clock::now() + fixture::UiDriver::kWait;
           // Running out of time is not reported here: the loop just ends, and the checks after
           // show() fail on the values left behind.
           while ((long_extra <= 0 || frames < 2) && std::chrono::steady_clock::now() < deadline) {
             std::this_thread::sleep_for(std::chrono::milliseconds(10));
           }
           // Taken after the wait, so that the picture shows the long box at its grown height.
           EXPECT_TRUE(d.screenshot(w, artefacts() / (std::string("headline-") + t.code + ".png")));
         });
    EXPECT_GE(frames, 2);
    // A wrapped headline lowers the explanation in both boxes, so the same shift applies to the
    // short and the long one.
    const float shift = t.two_line_headline ? dialogs::kHeadlineLineHeight : 0;
    EXPECT_EQ(short_extra, shift) << "one line of explanation: 84 points, and a headline's second line";
    // 14 is the growth for a third line, the least a long body may cause.
    EXPECT_GE(long_extra, 14 + shift) << "more than two lines: the box grew";
    // The shift comes off first, so only the explanation's growth is tested: 42 leaves 0, while 49
    // would leave 7. A growth of 0 would pass here as well, which is why the check above is
    // needed.
    EXPECT_EQ(std::fmod(long_extra.load() - shift, 14.0f), 0) << "by whole lines of 14 points";
  }
}

}  // namespace
