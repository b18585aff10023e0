// The hand's input as an X client receives it: a window of its own on the test's Xvfb.
#include <gtest/gtest.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <poll.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "testing/hand.h"
#include "testing/openbox.h"
#include "testing/scoped_env.h"
#include "testing/xvfb.h"

namespace {

struct Seen {
  int type = 0;
  unsigned long detail = 0;  // the button, or the keysym as the window reads it
  int x = 0, y = 0;
  Time time = 0;
  bool operator==(const Seen& o) const { return type == o.type && detail == o.detail; }
};

TEST(Hand, GivesHeldPressesStepwiseMovesAndKeysWithTheirReleases) {
  if (!fixture::Xvfb::available()) GTEST_SKIP() << "Xvfb is not installed";
  fixture::Xvfb xvfb;
  fixture::ScopedEnv display("DISPLAY", xvfb.display());
  Display* d = XOpenDisplay(nullptr);
  ASSERT_NE(d, nullptr);
  const Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 100, 100, 200, 100, 0, 0, 0);
  XSelectInput(d, w, ButtonPressMask | ButtonReleaseMask | KeyPressMask | KeyReleaseMask | PointerMotionMask |
                         StructureNotifyMask);
  XMapWindow(d, w);
  for (XEvent e; XNextEvent(d, &e), e.type != MapNotify;) {
  }
  XSetInputFocus(d, w, RevertToParent, CurrentTime);
  XSync(d, False);

  // The window reads its events while the hand works, as a program does (a typed character's
  // keyboard mapping lasts only while it is typed).
  std::atomic<bool> done = false;
  std::thread person([&] {
    fixture::Hand hand;
    hand.click(150, 140, std::chrono::milliseconds(90));
    hand.key("Ctrl+N");
    hand.type("aB \u00e9");
    hand.wheel(1);
    done = true;
  });
  std::vector<Seen> seen;
  int moves = 0;
  for (;;) {
    if (!XPending(d)) {
      if (done) {
        XSync(d, False);  // every event the hand made is in before the count ends
        if (!XPending(d)) break;
        continue;
      }
      pollfd p{ConnectionNumber(d), POLLIN, 0};
      poll(&p, 1, 10);
      continue;
    }
    XEvent e;
    XNextEvent(d, &e);
    if (e.type == MappingNotify) {
      XRefreshKeyboardMapping(&e.xmapping);
    } else if (e.type == MotionNotify) {
      ++moves;
    } else if (e.type == ButtonPress || e.type == ButtonRelease) {
      seen.push_back({e.type, e.xbutton.button, e.xbutton.x, e.xbutton.y, e.xbutton.time});
    } else if (e.type == KeyPress || e.type == KeyRelease) {
      KeySym sym = NoSymbol;
      char text[8];
      XLookupString(&e.xkey, text, sizeof text, &sym, nullptr);
      seen.push_back({e.type, sym, 0, 0, e.xkey.time});
    }
  }
  person.join();
  XCloseDisplay(d);

  EXPECT_GT(moves, 3) << "the pointer came in steps";
  const std::vector<Seen> expected = {
      {ButtonPress, 1},           {ButtonRelease, 1},
      {KeyPress, XK_Control_L},   {KeyPress, XK_n},         {KeyRelease, XK_n},      {KeyRelease, XK_Control_L},
      {KeyPress, XK_a},           {KeyRelease, XK_a},       {KeyPress, XK_Shift_L},  {KeyPress, XK_B},
      {KeyRelease, XK_B},         {KeyRelease, XK_Shift_L}, {KeyPress, XK_space},    {KeyRelease, XK_space},
      {KeyPress, XK_eacute},      {KeyRelease, XK_eacute},  {ButtonPress, 4},        {ButtonRelease, 4},
  };
  ASSERT_EQ(seen.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(seen[i].type, expected[i].type) << i;
    EXPECT_EQ(seen[i].detail, expected[i].detail) << i;
  }
  EXPECT_EQ(seen[0].x, 50);
  EXPECT_EQ(seen[0].y, 40);
  EXPECT_GE(seen[1].time - seen[0].time, 85u) << "the press was held";
  EXPECT_GE(seen[4].time - seen[3].time, 65u) << "the key was held";
}

// A window the window manager frames and moves right after it shows: the hand aims where the
// window is once framed, not where it was before (the place its program told at its last frame).
TEST(Hand, AimsAtAWindowWhereTheWindowManagerPutIt) {
  if (!fixture::Xvfb::available() || !fixture::Openbox::available()) GTEST_SKIP() << "Xvfb or openbox is not installed";
  fixture::Xvfb xvfb;
  fixture::ScopedEnv display("DISPLAY", xvfb.display());
  fixture::Openbox wm;
  Display* d = XOpenDisplay(nullptr);
  ASSERT_NE(d, nullptr);
  const Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 300, 200, 200, 100, 0, 0, 0);
  XSelectInput(d, w, ButtonPressMask | ButtonReleaseMask);
  XMapWindow(d, w);
  XSync(d, False);
  // Where the window was asked to be, as a program that drew no frame since tells it.
  fixture::UiWindow shown;
  shown.x11_window = w;
  shown.x = 300;
  shown.y = 200;
  fixture::UiNode node;
  node.rect = {40, 30, 20, 10};
  fixture::Hand hand;
  hand.click_node(shown, node);
  // The press, as the window read it (none when it went beside the window).
  std::optional<XButtonEvent> press;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!press && std::chrono::steady_clock::now() < deadline) {
    if (!XPending(d)) {
      pollfd p{ConnectionNumber(d), POLLIN, 0};
      poll(&p, 1, 10);
      continue;
    }
    XEvent e;
    XNextEvent(d, &e);
    if (e.type == ButtonPress) press = e.xbutton;
  }
  ASSERT_TRUE(press) << "the click missed the window";
  EXPECT_EQ(press->x, 50);
  EXPECT_EQ(press->y, 35);
  Window child = 0;
  int x = 0, y = 0;
  XTranslateCoordinates(d, w, DefaultRootWindow(d), 0, 0, &x, &y, &child);
  EXPECT_NE(std::make_pair(x, y), std::make_pair(300, 200)) << "the window manager moved the window";
  XCloseDisplay(d);
}

TEST(Hand, NamesTheDisplayItCannotOpen) {
  fixture::ScopedEnv display("DISPLAY", ":937");
  try {
    fixture::Hand hand;
    FAIL() << "opened a display that does not exist";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find(":937"), std::string::npos) << e.what();
  }
}

}  // namespace
