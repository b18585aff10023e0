/*
 * Runs the target's side of a drag on one thread, which alone uses the X connection from its start
 * until it is joined. An enter message asks for the data, take_data stores the items, send_status
 * and finish answer the source, and deliver queues a drop for take_drops. Other threads touch only
 * the fields under the mutex; what they need from Xlib they post as a command, and a byte in a
 * pipe wakes the loop. One drag at most is held at a time, and its state decides the answers.
 */
#include "platform/xdnd_target.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

#include "core/log.h"
#include "platform/drop_links.h"
#include "platform/internal/quiet_x_errors.h"
#include "platform/internal/xdnd_atoms.h"

namespace platform {
namespace {

using internal::XdndAtoms;
using Clock = std::chrono::steady_clock;

// A source that never answers our request for its data: the drop is given up after this.
constexpr auto kDataWait = std::chrono::seconds(5);

logging::Logger& drop_logger() {
  static logging::Logger log = logging::get("zarodownload::dnd");
  return log;
}

// The drag over one of our windows, from XdndEnter to XdndLeave or the end of its drop.
struct Drag {
  Window source = None;
  // The window the source names in its messages: the watched window, or (some sources put the proxy
  // there) our own, and then the target is the watched window under the pointer.
  Window field = None;
  // None while the messages name our own window and the pointer is over no watched one.
  Window target = None;
  // None when the source offers no type we read; nothing is asked for then.
  std::optional<DropType> type;
  // Unset means still waiting; set but empty means nothing usable came, which refuses the drag.
  std::optional<std::vector<std::string>> items;  // once the source handed its data
  bool position_seen = false;
  bool drop_pending = false;  // dropped before the data came
  Clock::time_point asked_at{};
};

}  // namespace

struct DropReceiver::Impl {
  Display* display = nullptr;
  Window own = None;
  std::unique_ptr<XdndAtoms> atoms;
  std::function<void()> wake;
  int pipe_read = -1, pipe_write = -1;
  std::thread thread;
  std::atomic<bool> stopping{false};

  // Shared with the other threads.
  mutable std::mutex mutex;
  std::set<unsigned long> watched;
  std::set<unsigned long> hovered;
  std::map<unsigned long, std::vector<std::vector<std::string>>> drops;
  std::vector<std::function<void()>> commands;  // Xlib work for the thread

  // The thread's own.
  std::optional<Drag> drag;

  // The thread uses the display and the pipe, so it is joined before they are closed. Also cleans
  // up after an open that failed halfway, when there is no thread yet.
  ~Impl() {
    if (thread.joinable()) {
      stopping = true;
      poke();
      thread.join();
    }
    if (display) {
      XDestroyWindow(display, own);
      XCloseDisplay(display);
      internal::forget_quiet_display(display);
    }
    if (pipe_read >= 0) ::close(pipe_read);
    if (pipe_write >= 0) ::close(pipe_write);
  }

  void poke() const {
    const char byte = 1;
    // The pipe is non-blocking. A write to a full one fails, but the bytes already in it wake the
    // loop just as well, so the result doesn't matter.
    [[maybe_unused]] const auto written = ::write(pipe_write, &byte, 1);
  }

  void post(std::function<void()> command) {
    {
      std::lock_guard lock(mutex);
      commands.push_back(std::move(command));
    }
    // Comes after the command is queued. If the loop has already swapped its list, the byte makes
    // the next poll return at once and the command runs in the following pass.
    poke();
  }

  [[nodiscard]] bool is_watched(Window w) const {
    std::lock_guard lock(mutex);
    return watched.contains(w);
  }

  void set_hover(Window target, bool on) {
    bool changed = false;
    {
      std::lock_guard lock(mutex);
      changed = on ? hovered.insert(target).second : hovered.erase(target) > 0;
    }
    // Called without the lock, so that wake may itself call hovering or take_drops. Only a real
    // change gets here: inserting a window already hovered reports none.
    if (changed && wake) wake();
  }

  void deliver(Window target, std::vector<std::string> items) {
    // Keeps empty drops out of the queue, so each drop a caller takes has at least one item.
    if (items.empty()) return;
    {
      std::lock_guard lock(mutex);
      drops[target].push_back(std::move(items));
    }
    if (wake) wake();
  }

  void run() {
    const int x_fd = ConnectionNumber(display);
    while (!stopping) {
      std::vector<std::function<void()>> now;
      {
        std::lock_guard lock(mutex);
        // Swapped out so that the commands run without the lock.
        now.swap(commands);
      }
      for (auto& command : now) command();
      // Xlib may already have read events from the socket into its own queue, where poll can't see
      // them, so that queue is emptied before sleeping.
      while (XPending(display) > 0) {
        XEvent e;
        XNextEvent(display, &e);
        handle(e);
      }
      give_up_stale_drop();
      // Requests still in Xlib's buffer would otherwise wait there while the thread sleeps.
      XFlush(display);
      pollfd fds[2] = {{x_fd, POLLIN, 0}, {pipe_read, POLLIN, 0}};
      // The timeout of one second lets a stale drop be noticed even when no event comes.
      if (::poll(fds, 2, 1000) > 0 && (fds[1].revents & POLLIN) != 0) {
        char buffer[64];
        // Reads until the pipe is empty, so several pokes cost one pass.
        while (::read(pipe_read, buffer, sizeof buffer) > 0) {
        }
      }
    }
  }

  void handle(const XEvent& e) {
    if (e.type == SelectionNotify && e.xselection.requestor == own) {
      take_data(e.xselection);
      return;
    }
    if (e.type != ClientMessage || e.xclient.format != 32) return;
    const XClientMessageEvent& m = e.xclient;
    const auto source = static_cast<Window>(m.data.l[0]);
    if (m.message_type == atoms->enter) {
      enter(m.window, source, m);
    } else if (m.message_type == atoms->position) {
      if (!drag || drag->source != source || drag->field != m.window) {
        // A position without its enter (a drag we did not take): refused.
        internal::send_xdnd(display, source, source, atoms->status, static_cast<long>(m.window), 0, 0, 0, None);
        return;
      }
      if (drag->field == own) {
        // Both root coordinates share one value, x in the upper 16 bits and y in the lower:
        // 0x01900064 gives x = 400 and y = 100.
        const int x = static_cast<int>((m.data.l[2] >> 16) & 0xFFFF);
        const int y = static_cast<int>(m.data.l[2] & 0xFFFF);
        const Window under = watched_at(x, y);
        if (under != drag->target) {
          set_hover(drag->target, false);
          drag->target = under;
          // While the data is still on its way the new window is not marked; take_data does that
          // when the items arrive.
          if (drag->items) set_hover(drag->target, !drag->items->empty());
        }
      }
      drag->position_seen = true;
      send_status();
    } else if (m.message_type == atoms->leave) {
      // A leave from another source must not end the current drag.
      if (drag && drag->source == source) {
        set_hover(drag->target, false);
        drag.reset();
      }
    } else if (m.message_type == atoms->drop) {
      if (!drag || drag->source != source || drag->field != m.window) {
        internal::send_xdnd(display, source, source, atoms->finished, static_cast<long>(m.window), 0, None, 0, 0);
        return;
      }
      set_hover(drag->target, false);
      // Without a type no data was asked for, so there is nothing to wait for and finish refuses.
      // With one, the drop waits for take_data or give_up_stale_drop.
      if (drag->items || !drag->type) {
        finish();
      } else {
        drag->drop_pending = true;
      }
    }
  }

  void enter(Window target, Window source, const XClientMessageEvent& m) {
    // A source that vanished without a leave may have left its drag behind; the new one replaces
    // it.
    if (drag) set_hover(drag->target, false);
    drag.reset();
    // With no drag held, the positions and the drop that follow are refused in handle.
    if (target != own && !is_watched(target)) return;
    drag.emplace();
    drag->source = source;
    drag->field = target;
    drag->target = target == own ? None : target;
    std::vector<Atom> offered;
    // Bit 0 says that the source has more than three types and lists them in a property on its
    // window. Otherwise the message itself carries up to three, with None in the unused places.
    if ((m.data.l[1] & 1) != 0) {
      for (const unsigned long atom : internal::long_property(display, source, atoms->type_list)) offered.push_back(atom);
    } else {
      for (int i = 2; i < 5; ++i) {
        if (m.data.l[i] != None) offered.push_back(static_cast<Atom>(m.data.l[i]));
      }
    }
    std::vector<std::string> names;
    for (const Atom atom : offered) names.push_back(internal::atom_name(display, atom));
    drag->type = pick_drop_type(names);
    // The drag is kept, so that its positions and its drop still get their refusal from
    // send_status and finish.
    if (!drag->type) return;
    const std::string name = drop_type_name(*drag->type, names);
    // The data is asked for now, so that the answer decides whether the drag is taken.
    XConvertSelection(display, atoms->selection, XInternAtom(display, name.c_str(), False), atoms->property, own,
                      CurrentTime);
    drag->asked_at = Clock::now();
  }

  void take_data(const XSelectionEvent& s) {
    // Takes one answer for each drag; one that comes after the drag ended, or a second one, is
    // ignored.
    if (!drag || !drag->type || drag->items || s.selection != atoms->selection) return;
    std::vector<std::string> items;
    // None means that the source could not convert its data; the items stay empty and the drag is
    // refused.
    if (s.property != None) {
      // The length asked for counts units of four bytes, so 1 << 20 allows 4 MiB. With format 8
      // the returned count is in bytes, which makes it the length of the text.
      Atom type = None;
      int format = 0;
      unsigned long count = 0, after = 0;
      unsigned char* data = nullptr;
      // Links and file lists are small; a source that would hand them in pieces (INCR) is refused.
      if (XGetWindowProperty(display, own, s.property, 0, 1 << 20, True, AnyPropertyType, &type, &format, &count,
                             &after, &data) == Success &&
          data && format == 8 && type != atoms->incr) {
        items = dropped_items(*drag->type, std::string_view(reinterpret_cast<const char*>(data), count));
      }
      // Xlib may have allocated the data even when its format or type was turned down above.
      if (data) XFree(data);
    }
    drag->items = std::move(items);
    if (drag->target != None) set_hover(drag->target, !drag->items->empty());
    // A drop that was waiting is settled now. Otherwise a source that has sent a position gets a
    // new status, since the earlier yes may have become a no.
    if (drag->drop_pending) {
      finish();
    } else if (drag->position_seen) {
      send_status();
    }
  }

  // The test for the drop itself: unlike may_accept, it needs the items to be there.
  [[nodiscard]] bool accepts() const { return drag && drag->target != None && drag->items && !drag->items->empty(); }

  // The watched window that holds the screen point; the smallest when several do (the drop target
  // floats above the main window).
  Window watched_at(int x, int y) {
    // A copy, so that the lock is not held during the round trips to the X server.
    std::vector<unsigned long> windows;
    {
      std::lock_guard lock(mutex);
      windows.assign(watched.begin(), watched.end());
    }
    Window best = None;
    long best_area = 0;
    for (const unsigned long w : windows) {
      XWindowAttributes a{};
      // A window that is already gone fails here and is skipped.
      if (!XGetWindowAttributes(display, w, &a) || a.map_state != IsViewable) continue;
      int left = 0, top = 0;
      Window child = None;
      // Asks for the window's corner on the root, because a window manager may have put it inside
      // a frame, and its own x and y then count from that frame.
      if (!XTranslateCoordinates(display, w, DefaultRootWindow(display), 0, 0, &left, &top, &child)) continue;
      const long area = static_cast<long>(a.width) * a.height;
      // The right and lower edges are outside: left 100 and width 200 cover 100 to 299. Of a
      // 300x200 window (60000) and an 80x80 one (6400) under the same point, the second wins.
      if (x >= left && x < left + a.width && y >= top && y < top + a.height && (best == None || area < best_area)) {
        best = w;
        best_area = area;
      }
    }
    return best;
  }

  // What the source is told while the drag moves: taken when its data holds links or files, and
  // taken too while that data is still on its way in a type we read, so that a drop made before it
  // arrives is not first refused and then taken. The drop's own answer (finish) says the last word.
  [[nodiscard]] bool may_accept() const {
    return drag && drag->target != None && (drag->items ? !drag->items->empty() : drag->type.has_value());
  }

  void send_status() {
    // A yes sends the flags 1 | 2 = 3 with the copy action, a no sends 2 with None.
    const bool yes = may_accept();
    // Bit 1: positions are wanted all over the window (no rectangle of silence).
    internal::send_xdnd(display, drag->source, drag->source, atoms->status, static_cast<long>(drag->field),
                        (yes ? 1 : 0) | 2, 0, 0, yes ? static_cast<long>(atoms->action_copy) : None);
  }

  void finish() {
    // Needs a drag, which the callers have checked. A drop over no watched window has no target
    // and is refused here.
    const bool yes = accepts();
    internal::send_xdnd(display, drag->source, drag->source, atoms->finished, static_cast<long>(drag->field),
                        yes ? 1 : 0, yes ? static_cast<long>(atoms->action_copy) : None, 0, 0);
    if (yes) {
      drop_logger().info("drop of {} item(s)", drag->items->size());
      deliver(drag->target, std::move(*drag->items));
    }
    drag.reset();
  }

  void give_up_stale_drop() {
    // Time runs from the request, not from the drop. Asked at 0 s and dropped at 3 s, the drop is
    // given up soon after 5 s; dropped at 8 s with no data yet, it is given up in the same pass of
    // the loop.
    if (drag && drag->drop_pending && Clock::now() - drag->asked_at > kDataWait) {
      drop_logger().warn("the drag source did not hand its data over; the drop is refused");
      drag->items = std::vector<std::string>{};
      finish();
    }
  }
};

DropReceiver::DropReceiver(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defined here because destroying the pointer needs the complete Impl.
DropReceiver::~DropReceiver() = default;

std::unique_ptr<DropReceiver> DropReceiver::open(const std::string& display_name, std::function<void()> wake) {
  auto impl = std::make_unique<Impl>();
  impl->display = XOpenDisplay(display_name.empty() ? nullptr : display_name.c_str());
  if (!impl->display) return nullptr;
  internal::keep_display_quiet(impl->display);
  // Keeps programs started by this one from inheriting the connection.
  fcntl(ConnectionNumber(impl->display), F_SETFD, FD_CLOEXEC);
  int fds[2];
  // Non-blocking at both ends: poke must not stall on a full pipe, and the loop's reads must stop
  // at an empty one.
  if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return nullptr;
  impl->pipe_read = fds[0];
  impl->pipe_write = fds[1];
  impl->wake = std::move(wake);
  impl->atoms = std::make_unique<XdndAtoms>(impl->display);
  Display* d = impl->display;
  XSetWindowAttributes attributes{};
  impl->own = XCreateWindow(d, DefaultRootWindow(d), -10, -10, 1, 1, 0, 0, InputOnly, CopyFromParent, 0, &attributes);
  // Xlib takes properties of format 32 as an array of long, even where a long has 64 bits, so the
  // version is held in one.
  const long version = internal::kXdndVersion;
  XChangeProperty(d, impl->own, impl->atoms->aware, XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&version), 1);
  // The protocol's check that a proxy is meant: the proxy names itself.
  XChangeProperty(d, impl->own, impl->atoms->proxy, XA_WINDOW, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&impl->own), 1);
  XFlush(d);
  // Stays valid when the unique_ptr is moved, and Impl's destructor joins the thread before its
  // members go.
  Impl* raw = impl.get();
  // Started last, when the fields it reads are all set.
  impl->thread = std::thread([raw] {
    pthread_setname_np(pthread_self(), "drops");
    raw->run();
  });
  return std::unique_ptr<DropReceiver>(new DropReceiver(std::move(impl)));
}

void DropReceiver::watch(unsigned long target) {
  {
    std::lock_guard lock(impl_->mutex);
    // Entered before the properties are written, so the first enter message they bring already
    // finds the window watched. A second watch of the same window does nothing.
    if (!impl_->watched.insert(target).second) return;
  }
  Impl* impl = impl_.get();
  impl->post([impl, target] {
    const long version = internal::kXdndVersion;
    XChangeProperty(impl->display, target, impl->atoms->aware, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&version), 1);
    XChangeProperty(impl->display, target, impl->atoms->proxy, XA_WINDOW, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&impl->own), 1);
  });
}

void DropReceiver::unwatch(unsigned long target) {
  {
    std::lock_guard lock(impl_->mutex);
    if (impl_->watched.erase(target) == 0) return;
    // Hover and drops not yet taken are forgotten with the window.
    impl_->hovered.erase(target);
    impl_->drops.erase(target);
  }
  Impl* impl = impl_.get();
  // Removes only the proxy; the XdndAware that watch wrote stays on the window.
  impl->post([impl, target] { XDeleteProperty(impl->display, target, impl->atoms->proxy); });
}

bool DropReceiver::hovering(unsigned long target) const {
  std::lock_guard lock(impl_->mutex);
  return impl_->hovered.contains(target);
}

std::vector<std::vector<std::string>> DropReceiver::take_drops(unsigned long target) {
  std::lock_guard lock(impl_->mutex);
  const auto it = impl_->drops.find(target);
  if (it == impl_->drops.end()) return {};
  auto taken = std::move(it->second);
  // Erased once moved out, so that a drop is handed over only once.
  impl_->drops.erase(it);
  return taken;
}

bool DropReceiver::test_drop(unsigned long target, const std::string& text) {
  if (!impl_->is_watched(target)) return false;
  std::vector<std::string> items = dropped_items(DropType::utf8_text, text);
  drop_logger().info("test drop: {} ({} link(s))", text, items.size());
  // Skips the X exchange and calls wake on the caller's thread. A text without links queues
  // nothing, yet the answer is still true.
  impl_->deliver(target, std::move(items));
  return true;
}

}  // namespace platform
