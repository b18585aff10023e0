#include "ui/widgets/keyboard.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace widgets {
namespace {

FrameInput& empty_input() {
  thread_local FrameInput none;
  none.clear();
  return none;
}

thread_local FrameInput* t_input = nullptr;

Shortcut plain(Key k) { return {{}, k}; }
Shortcut ctrl(Key k, bool shift = false) { return {{false, true, shift, false}, k}; }

}  // namespace

FrameInput& current_input() { return t_input ? *t_input : empty_input(); }
void set_current_input(FrameInput* input) { t_input = input; }

bool matches(const KeyPress& p, const Shortcut& s) {
  return p.key == s.key && (!s.mods.alt || p.mods.alt) && (!s.mods.shift || p.mods.shift) &&
         (p.mods.ctrl == s.mods.ctrl);
}

bool consume(FrameInput& in, const Shortcut& s) {
  bool any = false;
  for (KeyPress& p : in.presses) {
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
bool dismiss_requested(const FrameInput& in) { return escape_pressed(in) || in.pointer_pressed; }
bool key_pressed(FrameInput& in, Key key) { return consume(in, plain(key)); }

void consume_keys(FrameInput& in, std::initializer_list<Key> keys) {
  for (Key k : keys) consume(in, plain(k));
}

TabSwitch tab_switch_keys(FrameInput& in) {
  TabSwitch t;
  // Ctrl+Tab without Shift: a press carrying Shift belongs to "previous".
  for (KeyPress& p : in.presses) {
    if (!p.consumed && p.key == Key::tab && p.mods.ctrl && !p.mods.shift) p.consumed = t.next = true;
  }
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
  std::size_t nearest = 0;
  for (std::size_t i = 1; i < kSteps.size(); ++i) {
    if (std::abs(kSteps[i] - clamped) < std::abs(kSteps[nearest] - clamped)) nearest = i;
  }
  const std::size_t to = in_key ? std::min(nearest + 1, kSteps.size() - 1) : (nearest == 0 ? 0 : nearest - 1);
  return {true, kSteps[to]};
}

std::string typed_text(const FrameInput& in) {
  if (in.held.ctrl || in.held.alt || in.held.command) return {};
  std::string out;
  for (const auto& t : in.text) out += t;
  return out;
}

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

bool keyboard_in_use_after(bool before, const FrameInput& in) {
  const NavOrPress n = nav_key_or_press(in);
  if (n.navigation) return true;
  if (n.pointer) return false;
  return before;
}

}  // namespace widgets
