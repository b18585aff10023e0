// No X protocol error ends the process: a message or a property sent to a window destroyed a
// moment before (SDL's wake-up from another thread, its clipboard answer to a reader that gave up)
// is dropped, and any other request on a window that is gone (one destroyed by another client of
// the display) is counted and survived; the handler installed before (Xlib's or SDL's, which end
// the process) is never called.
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

TEST(XErrorFilter, NoErrorOnAWindowThatIsGoneReachesTheHandlerBefore) {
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

  // What SDL and the toolkit do to a window destroyed by another client: each an error of its own.
  const unsigned long before = window::internal::x_errors_seen();
  XMapWindow(d, w);
  XSetWindowAttributes attributes{};
  attributes.event_mask = StructureNotifyMask;
  XChangeWindowAttributes(d, w, CWEventMask, &attributes);
  XSetInputFocus(d, w, RevertToParent, CurrentTime);
  XDestroyWindow(d, w);
  XSync(d, False);
  EXPECT_EQ(g_seen, 0) << "an error went on to the handler that ends the process";
  EXPECT_EQ(window::internal::x_errors_seen() - before, 4u);
  XCloseDisplay(d);
}

}  // namespace
