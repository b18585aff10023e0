/*
 * Keeps facts about dialogs between frames as entries under ids built from a word and a base id,
 * so each reader has to use the same word and value type as its writer. What belongs to one window
 * goes into the UiState passed in, while the main rectangle and grown heights go to the program's
 * state. Two rules compare the frame's pass number with the last one stored and drop an earlier
 * window's leftovers after a gap.
 */
#include "ui/widgets/dialog_state.h"

#include <string>

namespace dialogs {
namespace {

using widgets::state_id;

WidgetId opening_key(WidgetId viewport) { return state_id("dialog-opening", viewport); }

}  // namespace

WidgetId base_id(std::string_view dialog) { return state_id("dialog-pos", dialog); }
WidgetId viewport_id(std::string_view dialog) { return state_id(dialog); }

void set_main_rect(const MainWindowRect& rect) { widgets::program_state().set(state_id("vorq-main-rect"), rect); }
std::optional<MainWindowRect> main_rect() {
  return widgets::program_state().get<MainWindowRect>(state_id("vorq-main-rect"));
}

void set_grown_height(std::string_view dialog, float height) {
  widgets::program_state().set<float>(state_id("grow", dialog), height);
}
std::optional<float> grown_height(std::string_view dialog) {
  return widgets::program_state().get<float>(state_id("grow", dialog));
}

std::optional<std::uint64_t> window_handle(const UiState& ui, WidgetId base) {
  return ui.get<std::uint64_t>(state_id("hwnd", base));
}

void remember_window(UiState& ui, WidgetId framed_key, FramedSize size, WidgetId base, std::uint64_t handle) {
  ui.set<FramedSize>(framed_key, size);
  ui.set<std::uint64_t>(state_id("hwnd", base), handle);
}

// The size is removed under ("framed", base), so it is forgotten only if remember_window was given
// that id as its framed_key.
void forget_window(UiState& ui, WidgetId base) {
  ui.remove<FramedSize>(state_id("framed", base));
  ui.remove<std::uint64_t>(state_id("hwnd", base));
}

void note_opened(UiState& ui, WidgetId key, WidgetId base) {
  ui.set<std::uint64_t>(key, ui.get_or<std::uint64_t>(key, 0) + 1);
  ui.remove<bool>(state_id("focus-sent", base));
}

std::uint64_t openings(const UiState& ui, WidgetId viewport) {
  return ui.get_or<std::uint64_t>(opening_key(viewport), 0);
}

bool shown_flag(const UiState& ui, WidgetId base) { return ui.get_or<bool>(state_id("shown", base), false); }

// The new pass is stored before the test, so the next call compares with this frame whatever the
// answer is. After pass 7, passes 7 and 8 return false, while 9, or a smaller number such as 3,
// counts as a new opening.
bool run_opening_rule(UiState& ui, std::string_view dialog, std::uint64_t pass) {
  const WidgetId base = base_id(dialog);
  const WidgetId pass_key = state_id("window-pass", base);
  const std::optional<std::uint64_t> last = ui.get<std::uint64_t>(pass_key);
  ui.set<std::uint64_t>(pass_key, pass);
  if (last && pass >= *last && pass - *last <= 1) return false;
  note_opened(ui, opening_key(viewport_id(dialog)), base);
  ui.remove<WindowPlace>(base);
  forget_window(ui, base);
  return true;
}

// Uses a pass key of its own, so that run_opening_rule storing the same pass first does not hide a
// gap from it.
void reset_settling_if_new(UiState& ui, WidgetId base, std::uint64_t pass) {
  const WidgetId pass_key = state_id("theme-pass", base);
  const std::optional<std::uint64_t> last = ui.get<std::uint64_t>(pass_key);
  if (!last || pass < *last || pass - *last > 1) {
    ui.remove<bool>(state_id("theme", base));
    ui.remove<bool>(state_id("shown", base));
    ui.remove<std::int32_t>(state_id("front", base));
  }
  ui.set<std::uint64_t>(pass_key, pass);
}

}  // namespace dialogs

namespace widgets {

void forget_calendar_state(UiState& ui, WidgetId picker) {
  ui.remove<CalendarDay>(state_id("month", picker));
  ui.remove<CalendarDay>(state_id("cursor", picker));
  // The open flag sits under the picker's own id, without a word before it.
  ui.remove<bool>(picker);
}

}  // namespace widgets
