#pragma once
// What a dialog window carries between frames in the UI state: the main window's outer rectangle
// (dialogs are fitted and centred on it), the extra height a growing dialog body needs, the native
// window a dialog was framed as, and the opening rule that tells a dialog opened anew from one that
// stays open. Plain reads and writes of the given UI state or the program's; UI thread.
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include "ui/widgets/ui_state.h"

namespace dialogs {

using widgets::UiState;
using widgets::WidgetId;

// The main window's outer frame in points, and its pixels per point.
struct MainWindowRect {
  float left = 0, top = 0, right = 0, bottom = 0;
  float pixels_per_point = 1;
  bool operator==(const MainWindowRect&) const = default;
};

// The remembered outer position of a dialog window, valid at the scale it was computed for.
struct WindowPlace {
  float x = 0, y = 0;
  float scale = 1;
  bool operator==(const WindowPlace&) const = default;
};

// Width and height in points at which a native window was last framed.
using FramedSize = std::pair<float, float>;

// A dialog's ids: the base id from "dialog-pos" and its id text (its place lives under it), and the
// id of its own window from the id text alone.
[[nodiscard]] WidgetId base_id(std::string_view dialog);
[[nodiscard]] WidgetId viewport_id(std::string_view dialog);

// The main window's rectangle and the grown heights are the program's (widgets::program_state):
// the main window writes the one and dialog windows read it; a dialog's height outlives its window.
void set_main_rect(const MainWindowRect& rect);
[[nodiscard]] std::optional<MainWindowRect> main_rect();

void set_grown_height(std::string_view dialog, float height);
[[nodiscard]] std::optional<float> grown_height(std::string_view dialog);

[[nodiscard]] std::optional<std::uint64_t> window_handle(const UiState& ui, WidgetId base);
// Keeps the framed size under `framed_key` and the native handle under ("hwnd", base).
void remember_window(UiState& ui, WidgetId framed_key, FramedSize size, WidgetId base, std::uint64_t handle);
void forget_window(UiState& ui, WidgetId base);

// One more opening under `opening_key`; the focus request of the base id is to be sent again.
void note_opened(UiState& ui, WidgetId opening_key, WidgetId base);
// How often the dialog window opened; its edit boxes put it into their ids (0 before the first).
[[nodiscard]] std::uint64_t openings(const UiState& ui, WidgetId viewport);
[[nodiscard]] bool shown_flag(const UiState& ui, WidgetId base);

// The opening rule, run in every frame that draws the dialog: when it was not drawn in the previous
// frame (or never), it counts an opening, forgets its place and its native window, and answers true.
bool run_opening_rule(UiState& ui, std::string_view dialog, std::uint64_t pass);

// Before the new-window settling step: when it did not run in the previous frame, what it learnt
// about the earlier window ("theme", "shown", "front") is dropped.
void reset_settling_if_new(UiState& ui, WidgetId base, std::uint64_t pass);

}  // namespace dialogs

namespace widgets {

// A day the date picker shows or points at.
struct CalendarDay {
  int year = 0, month = 0, day = 0;
  bool operator==(const CalendarDay&) const = default;
};
// Removes the date picker's shown month, keyboard cursor and open flag.
void forget_calendar_state(UiState& ui, WidgetId picker);

}  // namespace widgets
