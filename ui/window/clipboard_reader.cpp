#include "ui/window/clipboard_reader.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>
#include <pthread.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "core/log.h"
#include "ui/widgets/ui_state.h"
#include "ui/window/internal/x11_window.h"
#include "ui/window/window_options.h"
#include "ui/window/window_shell.h"

namespace window {

struct ClipboardRead {
  std::mutex mutex;
  bool done = false;
  std::optional<std::string> text;
};

namespace {

using Clock = std::chrono::steady_clock;

// A larger text is refused rather than held in memory twice over while it arrives.
constexpr std::size_t kMaxText = std::size_t{64} << 20;

struct XFreeDeleter {
  void operator()(unsigned char* p) const {
    if (p) XFree(p);
  }
};

// Latin-1 (STRING) or UTF-8 (UTF8_STRING, whose bytes another program may have got wrong: each
// broken sequence becomes U+FFFD) as UTF-8.
std::string to_utf8(std::string_view bytes, bool latin1) {
  const auto n = static_cast<int32_t>(bytes.size());
  const icu::UnicodeString u = latin1 ? icu::UnicodeString(bytes.data(), n, "ISO-8859-1")
                                      : icu::UnicodeString::fromUTF8(icu::StringPiece(bytes.data(), n));
  std::string out;
  u.toUTF8String(out);
  return out;
}

// One exchange with the clipboard's owner (ICCCM 2.4): a connection and an unmapped window of the
// reader's own, closed on every way out.
class SelectionReader {
 public:
  explicit SelectionReader(const std::string& display)
      : display_(XOpenDisplay(display.empty() ? nullptr : display.c_str())) {
    if (!display_) return;
    XSetWindowAttributes attributes{};
    attributes.event_mask = PropertyChangeMask;  // the pieces of an INCR transfer
    window_ = XCreateWindow(display_, DefaultRootWindow(display_), 0, 0, 1, 1, 0, CopyFromParent, InputOnly,
                            CopyFromParent, CWEventMask, &attributes);
    clipboard_ = XInternAtom(display_, "CLIPBOARD", False);
    utf8_ = XInternAtom(display_, "UTF8_STRING", False);
    incr_ = XInternAtom(display_, "INCR", False);
    property_ = XInternAtom(display_, "ZD_CLIPBOARD_READ", False);
  }
  ~SelectionReader() {
    if (!display_) return;
    if (window_) XDestroyWindow(display_, window_);
    XCloseDisplay(display_);
  }
  SelectionReader(const SelectionReader&) = delete;
  SelectionReader& operator=(const SelectionReader&) = delete;

  std::optional<std::string> read(std::chrono::milliseconds span) {
    if (!display_ || !window_) return std::nullopt;
    if (XGetSelectionOwner(display_, clipboard_) == None) return std::nullopt;
    bool refused = false;
    auto text = convert(utf8_, span, refused);
    // An owner without UTF-8 may still give Latin-1.
    if (!text && refused) text = convert(XA_STRING, span, refused);
    if (text && text->empty()) return std::nullopt;
    return text;
  }

 private:
  // The next SelectionNotify, or PropertyNotify of a new value in our property; nothing at the
  // deadline or when the connection broke.
  std::optional<XEvent> next_event(int type, Clock::time_point deadline) {
    for (;;) {
      while (XPending(display_) > 0) {
        XEvent e;
        XNextEvent(display_, &e);
        if (e.type != type) continue;
        if (type == PropertyNotify && (e.xproperty.atom != property_ || e.xproperty.state != PropertyNewValue)) {
          continue;
        }
        return e;
      }
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) return std::nullopt;
      pollfd p{ConnectionNumber(display_), POLLIN, 0};
      const int r = poll(&p, 1, static_cast<int>(std::min<long long>(left, INT_MAX)));
      if (r < 0 && errno != EINTR) return std::nullopt;
      if (r > 0 && (p.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) return std::nullopt;
    }
  }

  // `refused`: the owner answered that it has no text of this type.
  std::optional<std::string> convert(Atom target, std::chrono::milliseconds span, bool& refused) {
    refused = false;
    XConvertSelection(display_, clipboard_, target, property_, window_, CurrentTime);
    XFlush(display_);
    for (;;) {
      const auto e = next_event(SelectionNotify, Clock::now() + span);
      if (!e) {
        logging::get("zarodownload").warn("clipboard: its owner gave no answer in {} ms", span.count());
        return std::nullopt;
      }
      if (e->xselection.selection != clipboard_ || e->xselection.requestor != window_) continue;
      if (e->xselection.property == None) {
        refused = true;
        return std::nullopt;
      }
      return take(span);
    }
  }

  // Reads and deletes our property; an INCR marker starts the transfer in pieces.
  std::optional<std::string> take(std::chrono::milliseconds span) {
    Atom type = None;
    std::string bytes;
    auto piece = take_property(type);
    if (!piece) return std::nullopt;
    if (type == incr_) {
      // The owner sends each piece once the last one was deleted; an empty piece ends the text.
      // Each piece gets the whole span again: a large text on a slow owner takes longer.
      for (;;) {
        if (!next_event(PropertyNotify, Clock::now() + span)) {
          logging::get("zarodownload").warn("clipboard: its owner stopped sending a large text");
          return std::nullopt;
        }
        piece = take_property(type);
        if (!piece) return std::nullopt;
        if (piece->empty()) break;
        if (bytes.size() + piece->size() > kMaxText) return std::nullopt;
        bytes += *piece;
      }
    } else {
      bytes = std::move(*piece);
    }
    return to_utf8(bytes, type == XA_STRING);
  }

  // Our property's bytes (8-bit data only), deleted as it is read.
  std::optional<std::string> take_property(Atom& type) {
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* raw = nullptr;
    if (XGetWindowProperty(display_, window_, property_, 0, static_cast<long>(kMaxText / 4), True, AnyPropertyType,
                           &type, &format, &items, &after, &raw) != Success) {
      return std::nullopt;
    }
    const std::unique_ptr<unsigned char, XFreeDeleter> data(raw);
    if (type == incr_) return std::string();
    if (after > 0 || (items > 0 && format != 8)) return std::nullopt;
    return std::string(reinterpret_cast<const char*>(raw), items);
  }

  Display* display_ = nullptr;
  Window window_ = 0;
  Atom clipboard_ = None, utf8_ = None, incr_ = None, property_ = None;
};

// The X display the windows are on, so that the worker asks the same server.
std::string display_name() {
  if (const auto x = internal::x11_of(window_by_id(kMainWindowId))) {
    if (const char* name = DisplayString(x->display)) return name;
  }
  return {};
}

void answer(ClipboardRead& read, std::optional<std::string> text) {
  std::lock_guard lock(read.mutex);
  read.text = std::move(text);
  read.done = true;
}

std::string& last_text() {
  static std::string text;
  return text;
}

// The paste read of a window and the editor it is for.
struct PendingPaste {
  std::uint64_t target = 0;
  ClipboardReadRef read;
};
widgets::WidgetId paste_id() { return widgets::state_id("clipboard-paste"); }

}  // namespace

std::optional<std::string> read_x_clipboard(const std::string& display, std::chrono::milliseconds deadline) {
  return SelectionReader(display).read(deadline);
}

ClipboardReadRef start_clipboard_read() {
  auto read = std::make_shared<ClipboardRead>();
  try {
    std::thread([read, display = display_name()] {
      pthread_setname_np(pthread_self(), "clipboard read");
      std::optional<std::string> text;
      try {
        text = read_x_clipboard(display, kClipboardReadDeadline);
      } catch (const std::exception& e) {
        logging::get("zarodownload").error("clipboard: the read failed: {}", e.what());
      }
      answer(*read, std::move(text));
      wake_ui();
    }).detach();
  } catch (const std::system_error& e) {
    logging::get("zarodownload").error("clipboard: no thread to read it on: {}", e.what());
    answer(*read, std::nullopt);
  }
  return read;
}

ClipboardAnswer clipboard_answer(const ClipboardReadRef& read) {
  if (!read) return {true, std::nullopt};
  ClipboardAnswer out;
  {
    std::lock_guard lock(read->mutex);
    out.done = read->done;
    out.text = read->text;
  }
  if (out.text) last_text() = *out.text;
  return out;
}

const char* last_clipboard_text() { return last_text().c_str(); }

void start_paste_read(std::uint64_t target) {
  widgets::UiState& state = widgets::ui_state();
  if (state.get<PendingPaste>(paste_id())) return;
  state.set(paste_id(), PendingPaste{target, start_clipboard_read()});
}

void deliver_paste(widgets::FrameInput& in) {
  widgets::UiState& state = widgets::ui_state();
  const auto pending = state.get<PendingPaste>(paste_id());
  if (!pending) return;
  ClipboardAnswer answered = clipboard_answer(pending->read);
  if (!answered.done) return;
  state.remove<PendingPaste>(paste_id());
  if (!answered.text) return;
  in.paste = std::move(answered.text);
  in.paste_target = pending->target;
}

std::optional<std::string> take_paste(widgets::FrameInput& in, std::uint64_t target) {
  if (!in.paste || in.paste_target != target) return std::nullopt;
  in.paste_target = 0;
  return std::exchange(in.paste, std::nullopt);
}

}  // namespace window
