/*
 * Turns one frame's input into answers about shortcuts, list moves, zoom, access keys, the wheel
 * and clicks. A thread parks its frame through set_current_input, and callers fetch it with
 * current_input and pass it to the functions here. Those taking a const FrameInput only look,
 * while the others mark presses consumed or erase a text event, so the order of calls within a
 * frame decides which control gets a key. pressed skips consumed presses, whereas the Alt,
 * navigation and cue scans look at them too.
 */
#include "ui/widgets/keyboard.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>

#include <unicode/unistr.h>

namespace widgets {
namespace {

FrameInput& empty_input() {
  // Cleared on each call, because callers get a writable reference and may have left something in
  // it.
  thread_local FrameInput none;
  none.clear();
  return none;
}

// Not owned: it must be replaced or set to null before that FrameInput dies. Each thread has its
// own, and null reads as an empty frame.
thread_local FrameInput* t_input = nullptr;

Shortcut plain(Key k) { return {{}, k}; }
Shortcut ctrl(Key k, bool shift = false) { return {{false, true, shift, false}, k}; }

}  // namespace

FrameInput& current_input() { return t_input ? *t_input : empty_input(); }
void set_current_input(FrameInput* input) { t_input = input; }

// Extra Alt or Shift is let through, so plain F4 also matches Shift+F4 but not Ctrl+F4. Command is
// not looked at.
bool matches(const KeyPress& p, const Shortcut& s) {
  return p.key == s.key && (!s.mods.alt || p.mods.alt) && (!s.mods.shift || p.mods.shift) &&
         (p.mods.ctrl == s.mods.ctrl);
}

bool consume(FrameInput& in, const Shortcut& s) {
  bool any = false;
  for (KeyPress& p : in.presses) {
    // No early exit: repeats of the key in the same frame are taken too, or a later control would
    // act on them.
    if (!p.consumed && matches(p, s)) p.consumed = any = true;
  }
  return any;
}

bool pressed(const FrameInput& in, Key key) {
  return std::any_of(in.presses.begin(), in.presses.end(), [&](const KeyPress& p) { return !p.consumed && p.key == key; });
}

bool enter_pressed(const FrameInput& in) {
  return pressed(in, Key::enter) && !in.held.alt && !in.held.ctrl && !in.held.shift && !in.held.command;
}
bool escape_pressed(const FrameInput& in) { return pressed(in, Key::escape); }
bool enter_or_escape(const FrameInput& in) { return pressed(in, Key::enter) || pressed(in, Key::escape); }
bool escape_or_enter(const FrameInput& in) { return pressed(in, Key::escape) || pressed(in, Key::enter); }
bool dismiss_requested(const FrameInput& in) { return escape_pressed(in) || in.pointer_pressed; }
bool key_pressed(FrameInput& in, Key key) { return consume(in, plain(key)); }

void consume_keys(FrameInput& in, std::initializer_list<Key> keys) {
  for (Key k : keys) consume(in, plain(k));
}

TabSwitch tab_switch_keys(FrameInput& in) {
  TabSwitch t;
  // Ctrl+Tab without Shift: a press carrying Shift belongs to "previous".
  for (KeyPress& p : in.presses) {
    // Checked by hand because matches would accept Ctrl+Shift+Tab for a Ctrl+Tab shortcut and
    // report it as next.
    if (!p.consumed && p.key == Key::tab && p.mods.ctrl && !p.mods.shift) p.consumed = t.next = true;
  }
  // Tried only when Ctrl+Tab gave nothing, so with both in one frame Ctrl+Page Down stays
  // unconsumed.
  if (!t.next) t.next = consume(in, ctrl(Key::page_down));
  t.previous = consume(in, ctrl(Key::tab, true));
  if (!t.previous) t.previous = consume(in, ctrl(Key::page_up));
  return t;
}

bool context_menu_key(FrameInput& in) {
  return consume(in, {{false, false, true, false}, Key::f10}) || consume(in, plain(Key::menu));
}
bool dropdown_key(FrameInput& in) { return consume(in, {{true, false, false, false}, Key::down}) || consume(in, plain(Key::f4)); }
bool tab_keys(FrameInput& in) { return consume(in, plain(Key::tab)) || consume(in, {{false, false, true, false}, Key::tab}); }
bool rename_keys(FrameInput& in) { return consume(in, ctrl(Key::m)) || consume(in, plain(Key::f2)); }

MainShortcuts main_shortcuts(FrameInput& in) {
  MainShortcuts m;
  m.find = consume(in, ctrl(Key::f));
  m.find_next = consume(in, plain(Key::f3));
  m.add_address = consume(in, ctrl(Key::n));
  return m;
}

DeleteKeys delete_keys(const FrameInput& in) {
  DeleteKeys d;
  const bool del = pressed(in, Key::del);
  d.remove = del && !in.held.shift;
  // Shift decides between the two, so they are never set together. A cut counts even without a
  // Delete press, but not while Ctrl is held.
  d.with_files = in.held.shift && !in.held.ctrl && (in.cut || del);
  return d;
}

ListCommands list_command_keys(const FrameInput& in) {
  const Mods& h = in.held;
  ListCommands c;
  c.context_menu = pressed(in, Key::menu) || (pressed(in, Key::f10) && h.shift && !h.alt && !h.ctrl);
  const bool enter = pressed(in, Key::enter);
  c.open = enter && !h.alt && !h.ctrl && !h.shift && !h.command;
  c.properties = enter && h.alt;
  c.space = pressed(in, Key::space);
  return c;
}

LanguageListKeys language_list_keys(const FrameInput& in) {
  LanguageListKeys k;
  k.up = pressed(in, Key::up);
  k.down = pressed(in, Key::down);
  k.page_up = pressed(in, Key::page_up);
  k.page_down = pressed(in, Key::page_down);
  k.first = pressed(in, Key::home) && in.held.ctrl;
  k.last = pressed(in, Key::end) && in.held.ctrl;
  k.enter = pressed(in, Key::enter);
  k.escape = pressed(in, Key::escape);
  return k;
}

PickerKeys picker_keys(const FrameInput& in, bool wheel_allowed) {
  PickerKeys k;
  k.vertical = int(pressed(in, Key::up)) - int(pressed(in, Key::down));
  if (wheel_allowed) {
    // Each wheel event is one step by its sign, whatever its size: Up plus two events with
    // positive dy gives 3.
    for (const WheelEvent& w : in.wheel) {
      if (w.dy > 0) ++k.vertical;
      if (w.dy < 0) --k.vertical;
    }
  }
  for (const std::string& t : in.text) {
    for (const char c : t) {
      const auto u = static_cast<unsigned char>(c);
      // Bytes from 0x80 up belong to multi-byte UTF-8 characters and are skipped. The unsigned
      // cast matters because isalnum is undefined for negative values other than EOF.
      if (u < 0x80 && std::isalnum(u)) {
        k.typed = u;
        break;
      }
    }
    if (k.typed >= 0) break;
  }
  k.horizontal = int(pressed(in, Key::right)) - int(pressed(in, Key::left));
  return k;
}

namespace {

// The name a letter or digit key reports as an access letter; empty for other keys.
std::string key_letter(Key k) {
  // Relies on a to z and num0 to num9 each being consecutive in Key: the key at offset 2 from a
  // gives 'c'.
  const auto v = static_cast<int>(k);
  if (v >= static_cast<int>(Key::a) && v <= static_cast<int>(Key::z)) {
    return std::string(1, static_cast<char>('a' + (v - static_cast<int>(Key::a))));
  }
  if (v >= static_cast<int>(Key::num0) && v <= static_cast<int>(Key::num9)) {
    return std::string(1, static_cast<char>('0' + (v - static_cast<int>(Key::num0))));
  }
  return {};
}

// Access keys are letters of any script, compared in lower case.
std::string lower_case(std::string_view s) {
  std::string out;
  icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<std::int32_t>(s.size()))).toLower().toUTF8String(out);
  return out;
}

}  // namespace

MenubarKeys menubar_alt_keys(const FrameInput& in) {
  MenubarKeys m;
  m.alt_held = in.held.alt;
  // A window left with Alt held (Alt+Tab to another window, taken by the window manager) ends no tap.
  m.other_key = in.pointer_pressed || in.focus_lost;
  // Text events come from the keys pressed in this frame; a letter typed while Alt is held is the
  // access letter. Otherwise the key presses in order: one with Alt (and neither Ctrl nor Command)
  // names the letter, any other marks that Alt was not pressed alone.
  if (in.held.alt && !in.held.ctrl) {
    for (const std::string& t : in.text) {
      if (!t.empty()) {
        m.letter = lower_case(t);
        break;
      }
    }
  }
  // The Alt key's own presses (the first and its repeats) are the tap, not another key.
  m.alt_pressed = std::any_of(in.presses.begin(), in.presses.end(), [](const KeyPress& p) { return p.key == Key::alt; });
  // No text event gave a letter, so the presses are walked. A letter ends the walk, but a press
  // before it has already set other_key. Consumed presses count as well, since a key that another
  // control took still means Alt was not tapped alone.
  if (m.letter.empty()) {
    for (const KeyPress& p : in.presses) {
      if (p.key == Key::alt) continue;
      if (p.mods.alt && !p.mods.ctrl && !p.mods.command && !key_letter(p.key).empty()) {
        m.letter = key_letter(p.key);
        break;
      }
      m.other_key = true;
    }
  }
  const Mods& h = in.held;
  m.f10_alone = pressed(in, Key::f10) && !h.alt && !h.ctrl && !h.shift && !h.command;
  m.ctrl_f2 = pressed(in, Key::f2) && h.ctrl;
  return m;
}

bool access_chord_text(const FrameInput& in, std::string_view text) {
  const std::string typed = lower_case(text);
  return std::any_of(in.presses.begin(), in.presses.end(), [&](const KeyPress& p) {
    // Uses the modifiers stored with the press, not the held state. The empty test is needed
    // because key_letter gives an empty string for other keys, which would equal empty text.
    return p.mods.alt && !p.mods.ctrl && !p.mods.command && !typed.empty() && key_letter(p.key) == typed;
  });
}

bool access_key_typed(FrameInput& in, std::string_view access_key) {
  if (!in.held.alt || access_key.empty()) return false;
  for (auto it = in.text.begin(); it != in.text.end(); ++it) {
    if (lower_case(*it) == access_key) {
      in.text.erase(it);
      return true;
    }
  }
  return false;
}

// The first key in the order below wins, and without a selection the relative moves go to row 0.
// The row is not clamped to the list: Up from row 0 gives -1, and Down from last gives last + 1.
ListMove list_nav_keys(const FrameInput& in, bool has, std::int64_t sel, std::int64_t first, std::int64_t page,
                       std::int64_t last) {
  ListMove m{false, 0, in.held.alt, in.held.command};
  if (in.held.alt) return m;
  const auto at = [&](std::int64_t row) {
    m.moved = true;
    m.row = row;
    return m;
  };
  if (pressed(in, Key::down)) return at(has ? sel + 1 : 0);
  if (pressed(in, Key::up)) return at(has ? sel - 1 : 0);
  if (pressed(in, Key::page_down)) {
    if (!has) return at(0);
    const std::int64_t bottom = first + page - 1;
    // The first press goes to the bottom of the visible page, the next a page further. With first
    // 10 and page 5, bottom is 14: row 12 goes to 14, and 14 goes to 19.
    return at(sel < bottom ? bottom : sel + page);
  }
  if (pressed(in, Key::page_up)) {
    if (!has) return at(0);
    return at(first < sel ? first : sel - page);
  }
  if (pressed(in, Key::home)) return at(0);
  if (pressed(in, Key::end)) return at(last);
  return m;
}

// Keys add up and the result is not clamped: Home at offset 30 with whole 200 gives -170.
double scroll_keys(const FrameInput& in, double page, double whole, double offset) {
  if (pressed(in, Key::up)) offset -= 1;
  if (pressed(in, Key::down)) offset += 1;
  if (pressed(in, Key::page_up)) offset -= page;
  if (pressed(in, Key::page_down)) offset += page;
  if (pressed(in, Key::home)) offset -= whole;
  if (pressed(in, Key::end)) offset += whole;
  return offset;
}

Zoom zoom_keys(FrameInput& in, int current) {
  if (consume(in, ctrl(Key::num0))) return {true, 100};
  const bool in_key = consume(in, ctrl(Key::plus)) || consume(in, ctrl(Key::equals));
  const bool out_key = !in_key && consume(in, ctrl(Key::minus));
  if (!in_key && !out_key) return {false, current};
  constexpr std::array<int, 5> kSteps{100, 125, 150, 175, 200};
  const int clamped = std::clamp(current, 100, 200);
  // A percent between the steps counts as the nearest one: 130 is taken as 125, so zooming in
  // gives 150 and zooming out gives 100.
  std::size_t nearest = 0;
  for (std::size_t i = 1; i < kSteps.size(); ++i) {
    if (std::abs(kSteps[i] - clamped) < std::abs(kSteps[nearest] - clamped)) nearest = i;
  }
  // The index is unsigned, so 0 is kept apart before subtracting. At either end the step repeats
  // and changed is still true: 200 zoomed in returns 200.
  const std::size_t to = in_key ? std::min(nearest + 1, kSteps.size() - 1) : (nearest == 0 ? 0 : nearest - 1);
  return {true, kSteps[to]};
}

std::string typed_text(const FrameInput& in) {
  if (in.held.ctrl || in.held.alt || in.held.command) return {};
  std::string out;
  for (const auto& t : in.text) out += t;
  return out;
}

std::string list_typed_text(const FrameInput& in) {
  if (in.held.alt || in.held.command) return {};
  std::string out;
  for (const auto& t : in.text) out += t;
  return out;
}

std::optional<std::string> pasted_text(const FrameInput& in) { return in.paste; }

std::optional<std::pair<float, float>> press_origin_in(const FrameInput& in, float min_x, float min_y, float max_x,
                                                       float max_y) {
  if (!in.pointer_down || !in.press_origin) return std::nullopt;
  const auto [x, y] = *in.press_origin;
  if (x < min_x || x > max_x || y < min_y || y > max_y) return std::nullopt;
  return in.press_origin;
}

bool pointer_pressed_or_released(const FrameInput& in) { return in.pointer_down || in.pointer_released; }

bool clicked_in(const FrameInput& in, float min_x, float min_y, float max_x, float max_y) {
  const auto inside = [&](const std::optional<std::pair<float, float>>& p) {
    return p && p->first >= min_x && p->first <= max_x && p->second >= min_y && p->second <= max_y;
  };
  return in.pointer_released && inside(in.press_origin) && inside(in.release_point);
}

// The sum is positive when dy is negative. With 3 lines per notch, a line event of dy -1 adds 3;
// with point_step 20, a point event of dy -40 adds 2, so point_step must not be 0. Events with
// Ctrl, Shift or Command are left out, those with Alt alone are not.
float sum_wheel_events(const FrameInput& in, float lines_per_notch, float page, float point_step) {
  float sum = 0;
  for (const WheelEvent& w : in.wheel) {
    if (w.mods.ctrl || w.mods.shift || w.mods.command) continue;
    const float d = -w.dy;
    sum += w.unit == WheelUnit::line ? d * lines_per_notch : w.unit == WheelUnit::page ? d * page : d / point_step;
  }
  return sum;
}

NavOrPress nav_key_or_press(const FrameInput& in) {
  NavOrPress r;
  // The consumed flag is ignored: a Tab that a control has already taken still shows that the
  // keyboard is in use.
  for (const KeyPress& p : in.presses) {
    switch (p.key) {
      case Key::up: case Key::down: case Key::left: case Key::right: case Key::tab: case Key::enter:
      case Key::space: case Key::home: case Key::end: case Key::page_up: case Key::page_down: case Key::f6:
        r.navigation = true;
        break;
      default: break;
    }
  }
  r.pointer = in.pointer_pressed;
  return r;
}

bool cue_keys(const FrameInput& in) {
  return std::any_of(in.presses.begin(), in.presses.end(), [](const KeyPress& p) {
    switch (p.key) {
      case Key::alt: case Key::tab: case Key::up: case Key::down: case Key::left: case Key::right: case Key::f6:
        return true;
      default: return false;
    }
  });
}

bool keyboard_in_use_after(bool before, const FrameInput& in) {
  const NavOrPress n = nav_key_or_press(in);
  // Navigation is tested first, so a frame with both a key and a pointer press leaves the flag
  // set.
  if (n.navigation) return true;
  if (n.pointer) return false;
  return before;
}

}  // namespace widgets
