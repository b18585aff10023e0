/*
 * Hashes key texts into entry ids and tells which window's memory and pass number apply on this
 * thread. The shell sets both through set_current_window_state before a window draws; the flag
 * helpers below then read and write that window's entries, except the keyboard cues, which live in
 * program_state.
 */
#include "ui/widgets/ui_state.h"

#include "ui/widgets/keyboard.h"

namespace widgets {
namespace {

constexpr std::uint64_t kOffset = 0xcbf29ce484222325ull;
constexpr std::uint64_t kPrime = 0x100000001b3ull;

std::uint64_t fnv(std::uint64_t h, std::string_view bytes) {
  // The unsigned type matters: a negative char would flip the upper bits of the hash as well.
  for (unsigned char c : bytes) h = (h ^ c) * kPrime;
  return h;
}

thread_local UiState* t_state = nullptr;
thread_local std::uint64_t t_pass = 0;

UiState& loose_state() {
  thread_local UiState state;
  return state;
}

}  // namespace

WidgetId state_id(std::string_view key) { return fnv(kOffset, key); }

WidgetId state_id(std::string_view key, std::string_view text) {
  // The separator keeps ("ab", "c") and ("a", "bc") apart; form 3 uses another one, so a text and
  // a number don't run together either.
  return fnv(fnv(state_id(key), std::string_view("\x1f", 1)), text);
}

WidgetId state_id(std::string_view key, std::uint64_t salt) {
  char bytes[8];
  // Low byte first on every machine: salt 0x0102 gives 02, 01 and six zeros.
  for (int i = 0; i < 8; ++i) bytes[i] = static_cast<char>(salt >> (8 * i));
  return fnv(fnv(state_id(key), std::string_view("\x1e", 1)), std::string_view(bytes, 8));
}

// With no window set, entries go to a per-thread fallback.
UiState& ui_state() { return t_state ? *t_state : loose_state(); }
std::uint64_t pass_number() { return t_pass; }

UiState& program_state() {
  // Every window runs on the UI thread.
  thread_local UiState state;
  return state;
}

void set_current_window_state(UiState* state, std::uint64_t pass) {
  t_state = state;
  t_pass = pass;
}

bool update_keyboard_in_use(std::uint64_t viewport_id) {
  const WidgetId id = state_id(kKeyboardInUse, viewport_id);
  const bool now = keyboard_in_use_after(ui_state().get_or<bool>(id, false), current_input());
  ui_state().set<bool>(id, now);
  return now;
}

void note_focus_mark() { ui_state().set<bool>(state_id("focus-mark-painted"), true); }
bool take_focus_mark() {
  const WidgetId id = state_id("focus-mark-painted");
  const bool painted = ui_state().get_or<bool>(id, false);
  ui_state().set<bool>(id, false);
  return painted;
}

void set_keyboard_cues() { program_state().set<bool>(state_id(kKeyboardCues), true); }
bool keyboard_cues_on() { return program_state().get_or<bool>(state_id(kKeyboardCues), false); }
void set_wheel_taken() { ui_state().set<std::uint64_t>(state_id(kWheelTaken), pass_number()); }
// Storing the pass saves clearing a flag: set in pass 7, it no longer matches in 8. A missing
// entry equals no number, not even pass 0.
bool wheel_taken() { return ui_state().get<std::uint64_t>(state_id(kWheelTaken)) == pass_number(); }

}  // namespace widgets
