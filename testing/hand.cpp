#include "testing/hand.h"

#include <X11/Xlib.h>
#include <X11/XKBlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace fixture {
namespace {

using std::chrono::milliseconds;

// The pace of a hand: a move is a step of at most this many pixels every few ms.
constexpr int kStepPixels = 10;
constexpr milliseconds kStepPause{4};
constexpr milliseconds kTypeHold{30}, kTypeGap{15};

void pause(milliseconds ms) { std::this_thread::sleep_for(ms); }

unsigned long keysym_named(std::string_view name) {
  static constexpr std::pair<std::string_view, std::string_view> kAliases[] = {
      {"Enter", "Return"}, {"Esc", "Escape"}, {"Space", "space"}, {"Backspace", "BackSpace"},
      {"PageUp", "Prior"}, {"PageDown", "Next"}, {"Del", "Delete"}, {"Ins", "Insert"},
  };
  for (const auto& [alias, real] : kAliases) {
    if (name == alias) name = real;
  }
  std::string text(name);
  // A letter names its key, as on the key's cap: "Ctrl+N" is Control and the N key, without Shift.
  if (text.size() == 1) text[0] = char(std::tolower(static_cast<unsigned char>(text[0])));
  const KeySym sym = XStringToKeysym(text.c_str());
  if (sym == NoSymbol) throw std::invalid_argument("the hand knows no key named \"" + std::string(name) + "\"");
  return sym;
}

unsigned long modifier_named(std::string_view name) {
  if (name == "Ctrl" || name == "Control") return XK_Control_L;
  if (name == "Shift") return XK_Shift_L;
  if (name == "Alt") return XK_Alt_L;
  if (name == "Super" || name == "Win") return XK_Super_L;
  throw std::invalid_argument("the hand knows no modifier named \"" + std::string(name) + "\"");
}

// Whether the window has the property `name` with `count` items.
bool has_property(Display* d, Window w, const char* name, unsigned long count) {
  const Atom atom = XInternAtom(d, name, True);
  if (atom == None) return false;
  Atom type = None;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  const bool found = XGetWindowProperty(d, w, atom, 0, static_cast<long>(count), False, AnyPropertyType, &type, &format,
                                        &items, &after, &data) == Success && items == count;
  if (data) XFree(data);
  return found;
}

// Whether a window manager runs on the display: it names its check window on the root.
bool window_manager_runs(Display* d) { return has_property(d, DefaultRootWindow(d), "_NET_SUPPORTING_WM_CHECK", 1); }

// Whether the window manager has framed the window: it sets the frame's extents on the window
// once it reparented it into its frame.
bool framed(Display* d, Window w) { return has_property(d, w, "_NET_FRAME_EXTENTS", 4); }

// X errors on a window that closed while the hand looked at it are no faults of the test.
int ignore_x_error(Display*, XErrorEvent*) { return 0; }

}  // namespace

Hand::Hand() {
  const char* name = std::getenv("DISPLAY");
  const std::string shown = name ? name : "(DISPLAY is not set)";
  display_ = XOpenDisplay(name);
  if (!display_) throw std::runtime_error("the hand cannot open the X display " + shown);
  int event = 0, error = 0, major = 0, minor = 0;
  if (!XTestQueryExtension(display_, &event, &error, &major, &minor)) {
    XCloseDisplay(display_);
    display_ = nullptr;
    throw std::runtime_error("the X display " + shown + " has no XTest extension");
  }
  XTestGrabControl(display_, True);  // input goes on while another client grabs the server
}

Hand::~Hand() {
  if (!display_) return;
  for (const SpareKey& key : spare_keys_) {  // leave the keyboard as it was found
    if (key.keysym == 0) continue;
    KeySym none[2] = {NoSymbol, NoSymbol};
    XChangeKeyboardMapping(display_, key.code, 2, none, 1);
  }
  XCloseDisplay(display_);
}

void Hand::move_to(int x, int y) {
  Window root = 0, child = 0;
  int from_x = 0, from_y = 0, wx = 0, wy = 0;
  unsigned mask = 0;
  XQueryPointer(display_, DefaultRootWindow(display_), &root, &child, &from_x, &from_y, &wx, &wy, &mask);
  const int steps = std::max(1, (std::max(std::abs(x - from_x), std::abs(y - from_y)) + kStepPixels - 1) / kStepPixels);
  for (int i = 1; i <= steps; ++i) {
    XTestFakeMotionEvent(display_, -1, from_x + (x - from_x) * i / steps, from_y + (y - from_y) * i / steps, CurrentTime);
    XFlush(display_);
    pause(kStepPause);
  }
  XSync(display_, False);
}

void Hand::press(int button) {
  XTestFakeButtonEvent(display_, unsigned(button), True, CurrentTime);
  XSync(display_, False);
}

void Hand::release(int button) {
  XTestFakeButtonEvent(display_, unsigned(button), False, CurrentTime);
  XSync(display_, False);
}

void Hand::click(int x, int y, milliseconds hold, int button) {
  move_to(x, y);
  pause(kStepPause * 5);  // a hand comes to rest before it presses
  press(button);
  pause(hold);
  release(button);
}

void Hand::double_click(int x, int y) {
  click(x, y, milliseconds(60));
  pause(milliseconds(60));
  press();
  pause(milliseconds(60));
  release();
}

void Hand::clicks(int x, int y, int count, milliseconds hold, milliseconds gap) {
  for (int i = 0; i < count; ++i) {
    if (i == 0) {
      click(x, y, hold);
      continue;
    }
    pause(gap);
    press();
    pause(hold);
    release();
  }
}

void Hand::wheel(int clicks) {
  const int button = clicks > 0 ? 4 : 5;
  for (int i = 0; i < std::abs(clicks); ++i) {
    press(button);
    pause(milliseconds(10));
    release(button);
    pause(milliseconds(30));
  }
}

void Hand::key(std::string_view chord, milliseconds hold) {
  std::vector<unsigned long> held;
  std::string_view rest = chord;
  // "Ctrl+plus" and "+" alone: the last part is the key, the ones before it modifiers.
  for (std::size_t plus = rest.find('+'); plus != std::string_view::npos && plus + 1 < rest.size();
       plus = rest.find('+')) {
    held.push_back(modifier_named(rest.substr(0, plus)));
    rest.remove_prefix(plus + 1);
  }
  held.push_back(keysym_named(rest));
  std::vector<KeyCode> codes;
  for (const unsigned long sym : held) {
    const KeyCode code = XKeysymToKeycode(display_, sym);
    if (code == 0) throw std::invalid_argument("the keyboard has no key for \"" + std::string(chord) + "\"");
    codes.push_back(code);
  }
  for (const KeyCode code : codes) {
    XTestFakeKeyEvent(display_, code, True, CurrentTime);
    XSync(display_, False);
    pause(kStepPause);
  }
  pause(hold);
  for (auto it = codes.rbegin(); it != codes.rend(); ++it) {
    XTestFakeKeyEvent(display_, *it, False, CurrentTime);
    XSync(display_, False);
    pause(kStepPause);
  }
}

namespace {

// The top-level windows the X server shows that no window manager frames (menus, tooltips, a
// window switcher).
std::vector<Window> unframed_shown(Display* d) {
  std::vector<Window> shown;
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  if (XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count) == 0) return shown;
  for (unsigned int i = 0; i < count; ++i) {
    XWindowAttributes a{};
    if (XGetWindowAttributes(d, children[i], &a) != 0 && a.override_redirect && a.map_state == IsViewable)
      shown.push_back(children[i]);
  }
  if (children != nullptr) XFree(children);
  std::ranges::sort(shown);
  return shown;
}

}  // namespace

bool Hand::switch_window(milliseconds wait) { return alt_tab(wait, false); }

void Hand::cancel_switch_window(milliseconds wait) { (void)alt_tab(wait, true); }

bool Hand::alt_tab(milliseconds wait, bool cancel) {
  const KeyCode alt = XKeysymToKeycode(display_, XK_Alt_L), tab = XKeysymToKeycode(display_, XK_Tab);
  const std::vector<Window> before = unframed_shown(display_);
  const auto shown = [&] {
    const std::vector<Window> now = unframed_shown(display_);
    return std::ranges::any_of(now, [&](Window w) { return !std::ranges::binary_search(before, w); });
  };
  const auto until = [&](bool want) {
    const auto deadline = std::chrono::steady_clock::now() + wait;
    while (shown() != want && std::chrono::steady_clock::now() < deadline) pause(milliseconds(10));
    return shown() == want;
  };
  XTestFakeKeyEvent(display_, alt, True, CurrentTime);
  XSync(display_, False);
  pause(kStepPause * 10);
  XTestFakeKeyEvent(display_, tab, True, CurrentTime);
  XSync(display_, False);
  pause(milliseconds(70));
  XTestFakeKeyEvent(display_, tab, False, CurrentTime);
  XSync(display_, False);
  const bool switcher = until(true);
  pause(milliseconds(60));
  if (cancel) {
    // Escape gives the switch up; Alt goes up once the switcher is gone, to the window it left.
    const KeyCode escape = XKeysymToKeycode(display_, XK_Escape);
    XTestFakeKeyEvent(display_, escape, True, CurrentTime);
    XSync(display_, False);
    pause(milliseconds(70));
    XTestFakeKeyEvent(display_, escape, False, CurrentTime);
    XSync(display_, False);
    until(false);
    pause(milliseconds(60));
  }
  XTestFakeKeyEvent(display_, alt, False, CurrentTime);
  XSync(display_, False);
  pause(kStepPause);
  return switcher;
}

void Hand::tap_keysym(unsigned long keysym) {
  KeyCode code = XKeysymToKeycode(display_, keysym);
  bool shift = false;
  if (code != 0 && XkbKeycodeToKeysym(display_, code, 0, 0) == keysym) {
  } else if (code != 0 && XkbKeycodeToKeysym(display_, code, 0, 1) == keysym) {
    shift = true;
  } else {
    // A character the keyboard lacks goes on a keycode of no key of its own, as input methods do.
    if (!spares_found_) {
      spares_found_ = true;
      int low = 0, high = 0, per = 0;
      XDisplayKeycodes(display_, &low, &high);
      KeySym* map = XGetKeyboardMapping(display_, KeyCode(low), high - low + 1, &per);
      for (int c = high; c >= low; --c) {
        const KeySym* syms = map + (c - low) * per;
        if (std::all_of(syms, syms + per, [](KeySym s) { return s == NoSymbol; })) spare_keys_.push_back({c, 0});
      }
      XFree(map);
    }
    if (spare_keys_.empty()) throw std::runtime_error("the keyboard has no free keycode for a typed character");
    // A window reads a key's symbol when it takes the key, from the mapping it asks the server for
    // after a change: a character keeps its keycode, and a new one takes the keycode mapped longest ago.
    auto key = std::ranges::find(spare_keys_, keysym, &SpareKey::keysym);
    if (key == spare_keys_.end()) {
      key = spare_keys_.begin() + std::ptrdiff_t(next_spare_);
      next_spare_ = (next_spare_ + 1) % spare_keys_.size();
      key->keysym = keysym;
      KeySym both[2] = {keysym, keysym};
      XChangeKeyboardMapping(display_, key->code, 2, both, 1);
      XSync(display_, False);
      pause(milliseconds(40));  // the window hears of the change before the key comes
    }
    code = KeyCode(key->code);
  }
  const KeyCode shift_code = XKeysymToKeycode(display_, XK_Shift_L);
  if (shift) XTestFakeKeyEvent(display_, shift_code, True, CurrentTime);
  XTestFakeKeyEvent(display_, code, True, CurrentTime);
  XSync(display_, False);
  pause(kTypeHold);
  XTestFakeKeyEvent(display_, code, False, CurrentTime);
  if (shift) XTestFakeKeyEvent(display_, shift_code, False, CurrentTime);
  XSync(display_, False);
  pause(kTypeGap);
}

void Hand::type(std::string_view utf8_text) {
  const auto* s = reinterpret_cast<const std::uint8_t*>(utf8_text.data());
  const auto n = std::int32_t(utf8_text.size());
  for (std::int32_t i = 0; i < n;) {
    UChar32 c = 0;
    U8_NEXT(s, i, n, c);
    if (c < 0) throw std::invalid_argument("the hand was asked to type text that is not UTF-8");
    unsigned long sym = 0;
    if (c == '\n') {
      sym = XK_Return;
    } else if (c == '\t') {
      sym = XK_Tab;
    } else {
      char name[16];
      std::snprintf(name, sizeof name, "U%04X", unsigned(c));
      sym = XStringToKeysym(name);
    }
    tap_keysym(sym);
  }
}

std::pair<int, int> Hand::placed(const UiWindow& window, milliseconds wait) {
  if (window.x11_window == 0) return {window.x, window.y};
  const Window w = window.x11_window;
  const auto old_handler = XSetErrorHandler(ignore_x_error);
  const bool managed = window_manager_runs(display_);
  const auto deadline = std::chrono::steady_clock::now() + wait;
  std::optional<std::pair<int, int>> last;
  std::pair<int, int> at{window.x, window.y};
  for (int same = 0; same < 2 && std::chrono::steady_clock::now() < deadline;) {
    XWindowAttributes a{};
    if (!XGetWindowAttributes(display_, w, &a)) break;  // closed
    // A window the manager frames is where it stays once it is framed and shown; a popup of its
    // own (override-redirect) is never framed.
    const bool settled = !managed || a.override_redirect || (a.map_state == IsViewable && framed(display_, w));
    Window child = 0;
    int x = 0, y = 0;
    if (settled && XTranslateCoordinates(display_, w, DefaultRootWindow(display_), 0, 0, &x, &y, &child)) {
      at = {x, y};
      same = last == at ? same + 1 : 0;
      last = at;
    }
    // The next look after a round trip and a moment, for the manager's move that may follow.
    XSync(display_, False);
    if (same < 2) pause(kStepPause);
  }
  XSetErrorHandler(old_handler);
  return at;
}

void Hand::click_node(const UiWindow& window, const UiNode& node, milliseconds hold) {
  const auto [x, y] = placed(window);
  click(x + int(std::lround(node.rect.x + node.rect.width / 2)), y + int(std::lround(node.rect.y + node.rect.height / 2)),
        hold);
}

void Hand::move_to_node(const UiWindow& window, const UiNode& node) {
  const auto [x, y] = placed(window);
  move_to(x + int(std::lround(node.rect.x + node.rect.width / 2)), y + int(std::lround(node.rect.y + node.rect.height / 2)));
}

}  // namespace fixture
