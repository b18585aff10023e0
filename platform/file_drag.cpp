#include "platform/file_drag.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/cursorfont.h>
#include <X11/keysym.h>
#include <glib.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <thread>

#include "core/log.h"
#include "platform/internal/quiet_x_errors.h"
#include "platform/internal/xdnd_atoms.h"

namespace platform {
namespace {

using internal::XdndAtoms;
using Clock = std::chrono::steady_clock;
using Outcome = std::expected<DragOutcome, std::string>;

// How long the pointer may stay held by its window's connection after we asked it to let go, and
// how long a target may take to finish a drop.
constexpr auto kGrabWait = std::chrono::seconds(2);
constexpr auto kFinishWait = std::chrono::seconds(10);

logging::Logger& drag_logger() {
  static logging::Logger log = logging::get("zarodownload::dnd");
  return log;
}

// What the drag hands over, in each form a target may ask for.
struct Payload {
  std::string uri_list;  // "file:///...\r\n" per file
  std::string paths;     // one path a line
};

std::optional<Payload> payload_of(const std::vector<std::filesystem::path>& files) {
  Payload p;
  for (const auto& file : files) {
    std::unique_ptr<gchar, decltype(&g_free)> uri(g_filename_to_uri(file.c_str(), nullptr, nullptr), g_free);
    if (!uri) return std::nullopt;
    p.uri_list += uri.get();
    p.uri_list += "\r\n";
    if (!p.paths.empty()) p.paths += '\n';
    p.paths += file.string();
  }
  return p;
}

class FileDrag {
 public:
  FileDrag(Display* d, Payload payload) : d_(d), atoms_(d), payload_(std::move(payload)), root_(DefaultRootWindow(d)) {
    XSetWindowAttributes attributes{};
    own_ = XCreateWindow(d_, root_, -10, -10, 1, 1, 0, 0, InputOnly, CopyFromParent, 0, &attributes);
    cursor_ = XCreateFontCursor(d_, XC_hand2);
  }
  ~FileDrag() {
    XUngrabPointer(d_, CurrentTime);
    XUngrabKeyboard(d_, CurrentTime);
    XFreeCursor(d_, cursor_);
    XDestroyWindow(d_, own_);
    XFlush(d_);
  }

  Outcome run(const DragFrom& from) {
    XSetSelectionOwner(d_, atoms_.selection, own_, CurrentTime);
    if (XGetSelectionOwner(d_, atoms_.selection) != own_) return std::unexpected("the drag's selection was refused");
    if (!grab()) return std::unexpected("the pointer is held by another program");
    XGrabKeyboard(d_, root_, False, GrabModeAsync, GrabModeAsync, CurrentTime);
    // Released already (a quick click): nothing is dragged.
    if (!button_held(from.button)) return DragOutcome::cancelled;
    const Outcome outcome = follow(from.button);
    XUngrabPointer(d_, CurrentTime);
    XUngrabKeyboard(d_, CurrentTime);
    if (from.window != 0) release_in(from);
    XFlush(d_);
    return outcome;
  }

 private:
  bool grab() {
    const auto end = Clock::now() + kGrabWait;
    const unsigned mask = ButtonPressMask | ButtonReleaseMask | PointerMotionMask;
    while (XGrabPointer(d_, root_, False, mask, GrabModeAsync, GrabModeAsync, None, cursor_, CurrentTime) !=
           GrabSuccess) {
      if (Clock::now() > end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
  }

  bool button_held(unsigned button) {
    Window r = None, c = None;
    int rx = 0, ry = 0, wx = 0, wy = 0;
    unsigned mask = 0;
    if (!XQueryPointer(d_, root_, &r, &c, &rx, &ry, &wx, &wy, &mask)) return false;
    x_ = rx, y_ = ry;
    return button >= 1 && button <= 5 && (mask & (Button1Mask << (button - 1))) != 0;
  }

  // Events until the button is released or Escape pressed.
  Outcome follow(unsigned button) {
    move_to(x_, y_, CurrentTime);
    while (true) {
      XEvent e;
      if (!next_event(e, std::nullopt)) return std::unexpected("the display connection was lost");
      switch (e.type) {
        case MotionNotify: {
          // Only the latest position of a run of motions matters.
          while (XCheckTypedEvent(d_, MotionNotify, &e)) {
          }
          move_to(e.xmotion.x_root, e.xmotion.y_root, e.xmotion.time);
          break;
        }
        case ButtonRelease:
          if (e.xbutton.button != button) break;
          time_ = e.xbutton.time;
          return drop();
        case KeyPress:
          if (XLookupKeysym(&e.xkey, 0) == XK_Escape) {
            leave();
            return DragOutcome::cancelled;
          }
          break;
        default: handle_common(e); break;
      }
    }
  }

  // The next event, waiting at most until `deadline`; false on a lost connection or the deadline.
  bool next_event(XEvent& e, std::optional<Clock::time_point> deadline) {
    while (XPending(d_) == 0) {
      if (deadline && Clock::now() > *deadline) return false;
      pollfd fd{ConnectionNumber(d_), POLLIN, 0};
      if (::poll(&fd, 1, 100) < 0 && errno != EINTR) return false;
      if ((fd.revents & (POLLERR | POLLHUP)) != 0) return false;
    }
    XNextEvent(d_, &e);
    return true;
  }

  // Selection requests and the target's answers, which come at any time.
  void handle_common(const XEvent& e) {
    if (e.type == SelectionRequest) {
      serve(e.xselectionrequest);
    } else if (e.type == ClientMessage && e.xclient.message_type == atoms_.status &&
               static_cast<Window>(e.xclient.data.l[0]) == target_) {
      accepted_ = (e.xclient.data.l[1] & 1) != 0;
    }
  }

  void serve(const XSelectionRequestEvent& r) {
    XEvent reply{};
    reply.xselection.type = SelectionNotify;
    reply.xselection.display = d_;
    reply.xselection.requestor = r.requestor;
    reply.xselection.selection = r.selection;
    reply.xselection.target = r.target;
    reply.xselection.time = r.time;
    // Obsolete requestors name no property: the target's name stands for it.
    const Atom property = r.property != None ? r.property : r.target;
    reply.xselection.property = property;
    const auto put_text = [&](Atom type, const std::string& text) {
      XChangeProperty(d_, r.requestor, property, type, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
    };
    if (r.selection != atoms_.selection) {
      reply.xselection.property = None;
    } else if (r.target == atoms_.targets) {
      const Atom offered[] = {atoms_.targets, atoms_.uri_list, atoms_.utf8_string, atoms_.text_plain};
      XChangeProperty(d_, r.requestor, property, XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(offered), 4);
    } else if (r.target == atoms_.uri_list) {
      put_text(atoms_.uri_list, payload_.uri_list);
    } else if (r.target == atoms_.utf8_string || r.target == atoms_.text_plain) {
      put_text(r.target, payload_.paths);
    } else {
      reply.xselection.property = None;
    }
    XSendEvent(d_, r.requestor, False, NoEventMask, &reply);
  }

  // The XDND-aware top-level under the point (a window manager's frame holds it as a child), with
  // the protocol version it speaks; none over the root or a window that takes no drops. The
  // program's own windows take none of its files: a row dragged and let go over the list itself
  // would come back as a drop there, and import the file as a list of links.
  std::pair<Window, long> aware_at(int x, int y) {
    Window parent = root_;
    for (int depth = 0; depth < 32; ++depth) {
      Window child = None;
      int cx = 0, cy = 0;
      if (!XTranslateCoordinates(d_, root_, parent, x, y, &cx, &cy, &child) || child == None) return {None, 0};
      const auto version = internal::long_property(d_, child, atoms_.aware);
      if (!version.empty() && static_cast<long>(version[0]) >= 3) {
        const auto pid = internal::long_property(d_, child, XInternAtom(d_, "_NET_WM_PID", False));
        if (!pid.empty() && pid[0] == static_cast<unsigned long>(::getpid())) return {None, 0};
        return {child, std::min(static_cast<long>(version[0]), internal::kXdndVersion)};
      }
      parent = child;
    }
    return {None, 0};
  }

  // Where a target's messages go: its proxy when the proxy names itself.
  Window messages_to(Window target) {
    const auto proxy = internal::long_property(d_, target, atoms_.proxy);
    if (proxy.empty()) return target;
    const auto self = internal::long_property(d_, proxy[0], atoms_.proxy);
    return !self.empty() && self[0] == proxy[0] ? static_cast<Window>(proxy[0]) : target;
  }

  void move_to(int x, int y, Time time) {
    if (time != CurrentTime) time_ = time;
    const auto [window, version] = aware_at(x, y);
    if (window != target_) {
      leave();
      target_ = window;
      if (target_ != None) {
        to_ = messages_to(target_);
        accepted_ = false;
        internal::send_xdnd(d_, to_, target_, atoms_.enter, static_cast<long>(own_), version << 24,
                            static_cast<long>(atoms_.uri_list), static_cast<long>(atoms_.utf8_string),
                            static_cast<long>(atoms_.text_plain));
      }
    }
    if (target_ == None) return;
    internal::send_xdnd(d_, to_, target_, atoms_.position, static_cast<long>(own_), 0,
                        static_cast<long>((static_cast<unsigned>(x) << 16) | (static_cast<unsigned>(y) & 0xFFFF)),
                        static_cast<long>(time_), static_cast<long>(atoms_.action_copy));
    XFlush(d_);
  }

  void leave() {
    if (target_ == None) return;
    internal::send_xdnd(d_, to_, target_, atoms_.leave, static_cast<long>(own_), 0, 0, 0, 0);
    target_ = None;
    XFlush(d_);
  }

  Outcome drop() {
    if (target_ == None) return DragOutcome::cancelled;
    // A target that has not answered yet may still take it; one that refused gets a leave.
    if (!accepted_) await_status();
    if (!accepted_) {
      leave();
      return DragOutcome::cancelled;
    }
    internal::send_xdnd(d_, to_, target_, atoms_.drop, static_cast<long>(own_), 0, static_cast<long>(time_), 0, 0);
    XFlush(d_);
    const auto end = Clock::now() + kFinishWait;
    while (true) {
      XEvent e;
      if (!next_event(e, end)) {
        drag_logger().warn("the drop target did not finish the drop in time");
        return DragOutcome::cancelled;
      }
      if (e.type == ClientMessage && e.xclient.message_type == atoms_.finished &&
          static_cast<Window>(e.xclient.data.l[0]) == target_) {
        target_ = None;
        return (e.xclient.data.l[1] & 1) != 0 ? DragOutcome::dropped : DragOutcome::cancelled;
      }
      handle_common(e);
    }
  }

  // The answer to the last position, for a release that came before it.
  void await_status() {
    const auto end = Clock::now() + std::chrono::milliseconds(500);
    XEvent e;
    while (!accepted_ && next_event(e, end)) {
      if (e.type == ClientMessage && e.xclient.message_type == atoms_.status &&
          static_cast<Window>(e.xclient.data.l[0]) == target_) {
        accepted_ = (e.xclient.data.l[1] & 1) != 0;
        return;
      }
      handle_common(e);
    }
  }

  // The window the press went down in never saw the release: it gets one, so that it does not
  // take the button for held. Nor did it see the pointer move while the drag held it: it is told
  // where the pointer is first, or a click where the drag ended would land where the drag began.
  void release_in(const DragFrom& from) {
    int wx = 0, wy = 0;
    Window child = None;
    XTranslateCoordinates(d_, root_, from.window, x_, y_, &wx, &wy, &child);
    const unsigned held = from.button >= 1 && from.button <= 5 ? Button1Mask << (from.button - 1) : 0;
    // MotionNotify and ButtonRelease share these fields' places (XMotionEvent, XButtonEvent).
    const auto pointer_event = [&](int type) {
      XEvent e{};
      e.xbutton.type = type;
      e.xbutton.display = d_;
      e.xbutton.window = from.window;
      e.xbutton.root = root_;
      e.xbutton.time = time_;
      e.xbutton.x = wx;
      e.xbutton.y = wy;
      e.xbutton.x_root = x_;
      e.xbutton.y_root = y_;
      e.xbutton.state = held;
      e.xbutton.same_screen = True;
      return e;
    };
    XEvent m = pointer_event(MotionNotify);
    m.xmotion.is_hint = NotifyNormal;
    XSendEvent(d_, from.window, False, PointerMotionMask | ButtonMotionMask, &m);
    XEvent b = pointer_event(ButtonRelease);
    b.xbutton.button = from.button;
    XSendEvent(d_, from.window, False, ButtonReleaseMask, &b);
  }

  Display* d_;
  XdndAtoms atoms_;
  Payload payload_;
  Window root_;
  Window own_ = None;
  Cursor cursor_ = None;
  Window target_ = None;  // the aware top-level under the pointer
  Window to_ = None;      // where its messages go
  bool accepted_ = false;
  Time time_ = CurrentTime;
  int x_ = 0, y_ = 0;
};

}  // namespace

std::string_view outcome_text(DragOutcome outcome) {
  return outcome == DragOutcome::dropped ? "dropped" : "cancelled";
}

void start_file_drag(std::vector<std::filesystem::path> files, const DragFrom& from,
                     std::function<void(std::expected<DragOutcome, std::string>)> done) {
  if (files.empty()) {
    done(std::unexpected("nothing to drag"));
    return;
  }
  auto payload = payload_of(files);
  if (!payload) {
    done(std::unexpected("a path is not absolute"));
    return;
  }
  std::string display_name;
  if (from.display != nullptr) {
    display_name = DisplayString(from.display);
    // The press's window lets go of the pointer, so that our connection can take it.
    XUngrabPointer(from.display, CurrentTime);
    XSync(from.display, False);
  }
  std::thread([display_name, from, payload = std::move(*payload), done = std::move(done)]() mutable {
    pthread_setname_np(pthread_self(), "file drag");
    Display* d = XOpenDisplay(display_name.empty() ? nullptr : display_name.c_str());
    if (!d) {
      done(std::unexpected("no display"));
      return;
    }
    internal::keep_display_quiet(d);
    Outcome outcome;
    {
      FileDrag drag(d, std::move(payload));
      outcome = drag.run(from);
    }
    XCloseDisplay(d);
    internal::forget_quiet_display(d);
    done(std::move(outcome));
  }).detach();
}

}  // namespace platform
