// A message or a property sent to a window destroyed a moment before (SDL's wake-up from another
// thread, its clipboard answer to a reader that gave up) does not end the process; any other
// protocol error still reaches the handler that was there before.
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include "testing/xvfb.h"
#include "ui/window/internal/x_error_filter.h"

namespace {

int g_seen = 0;
int count_error(Display*, XErrorEvent*) {
  ++g_seen;
  return 0;
}

TEST(XErrorFilter, AMessageToADestroyedWindowIsDroppedOtherErrorsGoOn) {
  if (!fixture::Xvfb::available()) GTEST_SKIP() << "Xvfb is not installed (package xvfb)";
  fixture::Xvfb x;
  Display* d = XOpenDisplay(x.display().c_str());
  ASSERT_NE(d, nullptr);
  XSetErrorHandler(count_error);
  window::internal::install_x_error_filter();

  const Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 10, 10, 0, 0, 0);
  XDestroyWindow(d, w);
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = w;
  e.xclient.format = 32;
  XSendEvent(d, w, False, NoEventMask, &e);
  XSync(d, False);
  EXPECT_EQ(g_seen, 0) << "the stale message reached the handler";
  // A clipboard answer written into the window of an asker that gave up.
  const unsigned char text[] = "late";
  XChangeProperty(d, w, XInternAtom(d, "ZD_TEST", False), XInternAtom(d, "UTF8_STRING", False), 8, PropModeReplace,
                  text, 4);
  XSync(d, False);
  EXPECT_EQ(g_seen, 0) << "the stale property reached the handler";

  XMapWindow(d, w);  // any other request on the gone window is an error of its own
  XSync(d, False);
  EXPECT_EQ(g_seen, 1);
  XCloseDisplay(d);
}

}  // namespace
