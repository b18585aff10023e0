// The drop receiver as a drag source meets it over XDND: a source of the test's own on a private X
// server enters, moves and drops before it hands its data over, as a slow source does; the receiver's
// status answers and its drop's answer must agree.
#include "platform/xdnd_target.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "testing/xvfb.h"

namespace {

using namespace std::chrono_literals;

class SlowSource {
 public:
  explicit SlowSource(const std::string& display) : d_(XOpenDisplay(display.c_str())) {
    if (!d_) return;
    target_ = XCreateSimpleWindow(d_, DefaultRootWindow(d_), 100, 100, 200, 150, 0, 0, 0);
    XMapWindow(d_, target_);
    source_ = XCreateSimpleWindow(d_, DefaultRootWindow(d_), 0, 0, 10, 10, 0, 0, 0);
    XSetSelectionOwner(d_, atom("XdndSelection"), source_, CurrentTime);
    XSync(d_, False);
  }
  ~SlowSource() {
    if (d_) XCloseDisplay(d_);
  }
  [[nodiscard]] bool ready() const { return d_ != nullptr; }
  [[nodiscard]] unsigned long target() const { return target_; }

  // The receiver's proxy window, once it names one on the target.
  std::optional<Window> proxy() {
    for (int i = 0; i < 400; ++i) {
      Atom type = None;
      int format = 0;
      unsigned long count = 0, after = 0;
      unsigned char* data = nullptr;
      std::optional<Window> found;
      if (XGetWindowProperty(d_, target_, atom("XdndProxy"), 0, 1, False, XA_WINDOW, &type, &format, &count, &after,
                             &data) == Success &&
          data && count == 1)
        found = *reinterpret_cast<Window*>(data);
      if (data) XFree(data);
      if (found) return found;
      std::this_thread::sleep_for(10ms);
    }
    return std::nullopt;
  }

  void send(Window to, const char* type, long l1, long l2, long l3 = 0, long l4 = 0) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = target_;
    e.xclient.message_type = atom(type);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(source_);
    e.xclient.data.l[1] = l1;
    e.xclient.data.l[2] = l2;
    e.xclient.data.l[3] = l3;
    e.xclient.data.l[4] = l4;
    XSendEvent(d_, to, False, NoEventMask, &e);
    XFlush(d_);
  }

  // The next event of `type` sent to the source (a client message of that name, or SelectionRequest).
  std::optional<XEvent> next(const char* message) {
    const auto until = std::chrono::steady_clock::now() + 20s;
    while (std::chrono::steady_clock::now() < until) {
      while (XPending(d_) > 0) {
        XEvent e;
        XNextEvent(d_, &e);
        if (message == nullptr && e.type == SelectionRequest) return e;
        if (message != nullptr && e.type == ClientMessage && e.xclient.message_type == atom(message)) return e;
      }
      std::this_thread::sleep_for(5ms);
    }
    return std::nullopt;
  }

  // The answer to the receiver's request for the data.
  void hand_over(const XSelectionRequestEvent& r, const std::string& data) {
    XChangeProperty(d_, r.requestor, r.property, r.target, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size()));
    XEvent e{};
    e.xselection.type = SelectionNotify;
    e.xselection.requestor = r.requestor;
    e.xselection.selection = r.selection;
    e.xselection.target = r.target;
    e.xselection.property = r.property;
    e.xselection.time = r.time;
    XSendEvent(d_, r.requestor, False, NoEventMask, &e);
    XFlush(d_);
  }

  Atom atom(const char* name) { return XInternAtom(d_, name, False); }

 private:
  Display* d_ = nullptr;
  Window target_ = None, source_ = None;
};

TEST(XdndTarget, ADropBeforeTheDataCameIsAnsweredAsItsStatusSaid) {
  if (!fixture::Xvfb::available()) GTEST_SKIP() << "no Xvfb";
  const fixture::Xvfb x;
  struct Case {
    const char* what;
    std::string data;
    bool taken;
  };
  const Case cases[] = {{"a link", "http://127.0.0.1/file.bin\r\n", true}, {"no link in it", "# nothing\r\n", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SlowSource source(x.display());
    ASSERT_TRUE(source.ready());
    auto receiver = platform::DropReceiver::open(x.display(), [] {});
    ASSERT_TRUE(receiver);
    receiver->watch(source.target());
    const auto proxy = source.proxy();
    ASSERT_TRUE(proxy);

    source.send(*proxy, "XdndEnter", 5L << 24, static_cast<long>(source.atom("text/uri-list")));
    const auto asked = source.next(nullptr);
    ASSERT_TRUE(asked) << "the receiver asks for the data at the enter";
    // The pointer over the target while the data is still on its way: the drag is taken.
    source.send(*proxy, "XdndPosition", 0, (150L << 16) | 150L, CurrentTime,
                static_cast<long>(source.atom("XdndActionCopy")));
    const auto status = source.next("XdndStatus");
    ASSERT_TRUE(status);
    EXPECT_EQ(status->xclient.data.l[1] & 1, 1) << "refused while its data was on its way";
    // Dropped before the data came; then it comes.
    source.send(*proxy, "XdndDrop", 0, CurrentTime);
    source.hand_over(asked->xselectionrequest, c.data);
    const auto finished = source.next("XdndFinished");
    ASSERT_TRUE(finished);
    EXPECT_EQ((finished->xclient.data.l[1] & 1) == 1, c.taken);
    const auto drops = receiver->take_drops(source.target());
    if (c.taken) {
      ASSERT_EQ(drops.size(), 1u);
      EXPECT_EQ(drops[0], std::vector<std::string>{"http://127.0.0.1/file.bin"});
    } else {
      EXPECT_TRUE(drops.empty());
    }
  }
}

}  // namespace
