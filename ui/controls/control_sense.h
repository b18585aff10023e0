#pragma once
// What every control of this folder does with the toolkit before it paints: its id made from a kind
// word and its place, its rectangle registered as a clickable, focusable tab stop (or, disabled, as
// hover-only, giving up the focus), the keyboard focus taken on a press, Space on the focused control
// as its keyboard activation. UI thread, inside a toolkit window.
#include <cstdint>
#include <string_view>

#include "ui/widgets/mirror.h"

namespace winui {

// The frame's answer of one control; valid for the frame only.
struct ControlResponse {
  std::uint32_t id = 0;
  bool clicked = false;  // by the primary pointer button, keyboard activation or a press asked of its node
  bool hovered = false;
  bool held = false;     // the pointer button went down on it and is still down
  bool focused = false;
  bool can_focus = false;
  bool visible = false;  // not scrolled out of its pane's view
};

// The id of a control of `kind` ("check-light", "radio-light") whose place is (x, y), in whole
// units from the content's origin (the scrolled pane's), inside the current window's id stack.
// NaN gives 0, values beyond 32 bits saturate.
[[nodiscard]] std::uint32_t control_id(std::string_view kind, float x, float y);
// The id of a control of `kind` told apart by a key of the caller: every byte of it counts, a zero
// byte of a binary key (a row's number) among them.
[[nodiscard]] std::uint32_t control_id(std::string_view kind, std::string_view key);

struct SenseOptions {
  bool enabled = true;
  bool focusable = true;    // takes the keyboard focus and is a tab stop
  bool space_clicks = true;  // Space on the focused control clicks it
  bool enter_clicks = false;
};
// Registers `r` (window units, as painted) for `id`; a press of the driver's node is read by the
// caller once its node is recorded.
[[nodiscard]] ControlResponse sense_control(const widgets::RectF& r, std::uint32_t id, const SenseOptions& options);

// Gives the keyboard focus to `id` in the current window (marked as a keyboard move, so its focus
// mark shows).
void focus_control(std::uint32_t id);

}  // namespace winui
