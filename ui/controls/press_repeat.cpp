#include "ui/controls/press_repeat.h"

#include <imgui.h>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "ui/widgets/ui_state.h"
#include "ui/window/window_shell.h"

namespace winui {

RepeatStep repeat_step(std::optional<double> stored, double now, bool down, bool inside) {
  if (!down) return {};
  // Held but moved off: nothing fires; the schedule waits for the pointer to come back.
  if (!inside) return {false, stored, kRepeatInterval};
  RepeatStep step;
  if (!stored) {
    step.fire = true;
    step.next = now + kRepeatDelay;
  } else if (now >= *stored) {
    step.fire = true;
    step.next = *stored + kRepeatInterval;
  } else {
    step.next = stored;
  }
  step.repaint_in = std::max(*step.next - now, 0.01);
  return step;
}

bool press_repeat(const ControlPress& press) {
  widgets::UiState& state = widgets::ui_state();
  const widgets::WidgetId key = widgets::state_id("repeat-at", press.id);
  const RepeatStep step = repeat_step(state.get<double>(key), ImGui::GetTime(), press.down, press.inside);
  if (step.next) {
    state.set(key, *step.next);
  } else {
    state.remove<double>(key);
  }
  if (step.repaint_in) {
    window::repaint_after(std::chrono::milliseconds(static_cast<long long>(std::ceil(*step.repaint_in * 1000))));
  }
  return step.fire;
}

}  // namespace winui
