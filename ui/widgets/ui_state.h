#pragma once
// What a control or dialog carries from one frame to the next: typed entries of the window's
// temporary memory, under ids made from a key text and a salt. A missing entry reads as nothing
// (the caller's default); reading never creates one; nothing is saved. UI thread.
#include <any>
#include <cstdint>
#include <map>
#include <optional>
#include <string_view>
#include <typeindex>
#include <utility>

namespace widgets {

using WidgetId = std::uint64_t;

// Form 1: the key text alone; form 2: with a second text; form 3: with a 64-bit id.
[[nodiscard]] WidgetId state_id(std::string_view key);
[[nodiscard]] WidgetId state_id(std::string_view key, std::string_view text);
[[nodiscard]] WidgetId state_id(std::string_view key, std::uint64_t salt);

class UiState {
 public:
  // An entry is found only under the same id and the same type.
  template <class T>
  [[nodiscard]] std::optional<T> get(WidgetId id) const {
    auto it = entries_.find({id, std::type_index(typeid(T))});
    if (it == entries_.end()) return std::nullopt;
    return std::any_cast<T>(it->second);
  }
  template <class T>
  [[nodiscard]] T get_or(WidgetId id, T fallback) const {
    return get<T>(id).value_or(std::move(fallback));
  }
  template <class T>
  void set(WidgetId id, T value) {
    entries_[{id, std::type_index(typeid(T))}] = std::move(value);
  }
  template <class T>
  void remove(WidgetId id) {
    entries_.erase({id, std::type_index(typeid(T))});
  }
  // Reads and removes.
  template <class T>
  [[nodiscard]] std::optional<T> take(WidgetId id) {
    auto v = get<T>(id);
    remove<T>(id);
    return v;
  }

 private:
  std::map<std::pair<WidgetId, std::type_index>, std::any> entries_;
};

// The temporary memory of the window being drawn, and its pass number (frames drawn so far).
[[nodiscard]] UiState& ui_state();
// The program's own memory beside each window's: what one window learns and every other reads
// (the main window's rectangle, grown dialog heights, the keyboard cues).
[[nodiscard]] UiState& program_state();
[[nodiscard]] std::uint64_t pass_number();
// The shell points these at each window's own while it draws.
void set_current_window_state(UiState* state, std::uint64_t pass);

// Keys of the widget layer kept here.
inline constexpr std::string_view kKeyboardInUse = "keyboard-in-use";
inline constexpr std::string_view kKeyboardCues = "keyboard-cues";
inline constexpr std::string_view kWheelTaken = "wheel-taken";

// "keyboard-in-use" of the current window, updated from this frame's input. A window's frame
// updates it once whatever has the focus, so that the key that moved the focus (a Tab out of an
// edit, which paints no mark) is seen by the control that takes it in the next frame.
bool update_keyboard_in_use(std::uint64_t viewport_id);
// A focus mark was painted in the current window this frame; taken (and cleared) at the frame's end.
void note_focus_mark();
[[nodiscard]] bool take_focus_mark();
// Access keys are underlined once the cues were turned on in any window; they stay on for the run.
void set_keyboard_cues();
[[nodiscard]] bool keyboard_cues_on();
// The mouse wheel was used by a list this frame; a pane around it then doesn't scroll.
void set_wheel_taken();
[[nodiscard]] bool wheel_taken();

}  // namespace widgets
