#include "ui/controls/number_box.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <chrono>
#include <limits>

#include "texts/language_digits.h"
#include "ui/controls/editor_state.h"
#include "ui/controls/frame_focus.h"
#include "ui/controls/number_text.h"
#include "ui/controls/updown_buttons.h"
#include "ui/paint/primitives.h"
#include "ui/theme/current_theme.h"
#include "ui/widgets/access_nodes.h"
#include "ui/widgets/frame_input.h"
#include "ui/widgets/node_windows.h"
#include "ui/window/window_shell.h"
#include "ui/window/zoom.h"

namespace winui {
namespace {

using widgets::Key;
using widgets::RectF;

paint::Painter painter() { return {ImGui::GetCurrentWindow()->DrawList, ImGui::GetIO().DisplayFramebufferScale.x}; }

palette::Colour text_colour(bool enabled) {
  return theme::current_palette()[enabled ? theme::Role::text : theme::Role::text_disabled];
}

// The text part and the button column of a spin box (logical: the buttons at the end).
std::pair<RectF, RectF> spin_parts(const RectF& r) {
  const float z = window::zoom_factor();
  return {RectF{r.min_x, r.min_y, r.max_x - 19 * z, r.max_y},
          RectF{r.max_x - 19 * z, r.min_y + z, r.max_x - z, r.max_y - z}};
}

void frame(const RectF& rect, bool enabled) {
  paint::sunken_frame(painter(), widgets::mirror_rect(rect),
                      enabled ? paint::FieldState::normal : paint::FieldState::disabled);
}

void error_frame(const RectF& rect, const std::string& text, std::int64_t min, std::int64_t max, bool enabled) {
  if (enabled && !valid_number(text, min, max)) paint::rounded_border(painter(), widgets::mirror_rect(rect));
}

// The first Up, Down, Page Up or Page Down pressed without modifiers, taken out of the input.
int step_key() {
  for (widgets::KeyPress& p : widgets::current_input().presses) {
    if (p.consumed || p.mods.alt || p.mods.ctrl || p.mods.shift || p.mods.command) continue;
    int step = 0;
    switch (p.key) {
      case Key::up:
        step = 1;
        break;
      case Key::down:
        step = -1;
        break;
      case Key::page_up:
        step = 10;
        break;
      case Key::page_down:
        step = -10;
        break;
      default:
        break;
    }
    if (step != 0) {
      p.consumed = true;
      return step;
    }
  }
  return 0;
}

// How a box writes the caller's text and reads back what it shows: the number box's digits, or a
// decimal number's digits and mark. `read` keeps only the characters the box takes, each one ASCII
// byte, and `show` writes each of them as one character.
struct Writing {
  std::string (*show)(std::string_view);
  std::string (*read)(std::string_view);
};
std::string shown_digits(std::string_view text) { return i18n::in_language_digits(text); }
std::string read_digits(std::string_view text) {
  return digits_only(i18n::ascii_digits(text), std::numeric_limits<std::int64_t>::max());
}
constexpr Writing kDigits{shown_digits, read_digits};
std::string shown_decimal(std::string_view text) { return i18n::in_language_decimal(text); }
std::string read_decimal(std::string_view text) {
  return decimal_only(i18n::ascii_decimal(text), std::numeric_limits<std::size_t>::max());
}
constexpr Writing kDecimal{shown_decimal, read_decimal};

// How many characters the box takes `shown` has before byte `at`.
std::size_t kept_before(const Writing& w, const std::string& shown, std::size_t at) {
  return w.read(std::string_view(shown).substr(0, at)).size();
}

// The byte where the `count`-th character of `text` (ASCII) ends once shown.
std::size_t shown_offset(const Writing& w, const std::string& text, std::size_t count) {
  return w.show(std::string_view(text).substr(0, std::min(count, text.size()))).size();
}

// The box shows the caller's ASCII text in the UI language's digits (and decimal mark); what was
// typed, pasted or set into it, in either system, is read back here. The caret and the selection
// stay after the same characters, and the node carries the text as shown (a screen reader reads
// what the eye sees; the accessible number is read from it).
void reshow(const EditResponse& r, const std::string& edited, const std::string& text, bool caret_at_end,
            const Writing& w = kDigits) {
  const std::string shown = w.show(text);
  if (const auto state = find_editor_state(r.state_key)) {
    if (caret_at_end) {
      state->place_caret(shown, shown.size(), false);
    } else if (shown != edited) {
      const std::size_t anchor = shown_offset(w, text, kept_before(w, edited, state->anchor()));
      const std::size_t caret = shown_offset(w, text, kept_before(w, edited, state->caret()));
      if (anchor != state->anchor() || caret != state->caret()) state->set_selection(shown, anchor, caret);
    }
    state->drawn_text = shown;
  }
  if (shown == edited) return;
  // The edited text was painted in this frame: the next one shows the digits as they read.
  window::repaint_after(std::chrono::milliseconds(0));
  set_node_value(r.id, shown);
  if (widgets::NodeTable* table = widgets::current_nodes()) {
    if (widgets::Node* node = table->recorded(r.id)) node->text = shown;
  }
}

}  // namespace

EditResponse digits_edit(const RectF& rect, std::string& text, std::int64_t min, std::int64_t max, bool enabled) {
  std::string shown = i18n::in_language_digits(text);
  EditResponse r = edit_core(rect, shown, enabled, false, 5, text_colour(enabled), right_to_left_here() ? 2 : 0,
                             EditCoreExtras{widgets::NodeRole::spin_box, true});
  text = digits_only(i18n::ascii_digits(shown), max);
  bool stepped = false;
  if (r.focused) {
    if (const int step = step_key()) {
      text = std::to_string(stepped_value(text, step, min, max, false));
      stepped = r.changed = true;
    }
  }
  if (r.lost_focus) {
    const std::string clean = std::to_string(parse_clamped_number(text, min, max));
    if (clean != text) {
      text = clean;
      r.changed = true;
    }
  }
  reshow(r, shown, text, stepped);
  // A reader that steps or reads the number is told the limits the box holds it to.
  if (widgets::NodeTable* table = widgets::current_nodes()) {
    if (widgets::Node* node = table->recorded(r.id))
      node->range = widgets::NodeRange{static_cast<double>(min), static_cast<double>(max)};
  }
  return r;
}

EditResponse number_box(const RectF& rect, std::string& text, std::int64_t min, std::int64_t max, bool enabled) {
  frame(rect, enabled);
  const EditResponse r = digits_edit(rect, text, min, max, enabled);
  error_frame(rect, text, min, max, enabled);
  if (r.focused) frame_focus(painter(), rect);
  return r;
}

EditResponse digits_box(const RectF& rect, std::string& text, bool enabled, std::int64_t most, bool at_left) {
  frame(rect, enabled);
  std::string shown = i18n::in_language_digits(text);
  const EditResponse r = edit_core(rect, shown, enabled, false, 5, text_colour(enabled),
                                   !at_left && right_to_left_here() ? 2 : 0, EditCoreExtras{widgets::NodeRole::edit, true});
  text = digits_only(i18n::ascii_digits(shown), most);
  reshow(r, shown, text, false);
  if (r.focused) frame_focus(painter(), rect);
  return r;
}

EditResponse decimal_box(const RectF& rect, std::string& text, bool enabled, std::size_t longest) {
  frame(rect, enabled);
  std::string shown = i18n::in_language_decimal(text);
  const EditResponse r = edit_core(rect, shown, enabled, false, 5, text_colour(enabled), right_to_left_here() ? 2 : 0,
                                   EditCoreExtras{widgets::NodeRole::edit, true});
  text = decimal_only(i18n::ascii_decimal(shown), longest);
  reshow(r, shown, text, false, kDecimal);
  if (r.focused) frame_focus(painter(), rect);
  return r;
}

EditResponse spin_box(const RectF& rect, std::string& text, std::int64_t min, std::int64_t max, bool enabled,
                      std::string_view salt) {
  frame(rect, enabled);
  const auto [text_part, buttons] = spin_parts(rect);
  EditResponse r = digits_edit(text_part, text, min, max, enabled);
  const int step = updown_buttons(buttons, enabled, salt);
  if (r.focused) frame_focus(painter(), rect);
  if (step != 0) {
    text = std::to_string(stepped_value(text, step, min, max, true));
    reshow(r, {}, text, true);
    r.changed = true;
  }
  error_frame(rect, text, min, max, enabled);
  return r;
}

std::pair<EditResponse, int> text_spin_box(const RectF& rect, bool enabled, std::string_view salt, std::string& text) {
  frame(rect, enabled);
  const auto [text_part, buttons] = spin_parts(rect);
  const EditResponse r = edit_core(text_part, text, enabled, false, 5, text_colour(true), right_to_left_here() ? 2 : 0,
                                   EditCoreExtras{widgets::NodeRole::spin_box});
  const int step = updown_buttons(buttons, enabled, salt);
  if (r.focused) frame_focus(painter(), rect);
  return {r, step};
}

}  // namespace winui
