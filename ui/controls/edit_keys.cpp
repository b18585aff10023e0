/*
 * Applies one frame's input to the text and the editor state: first the key presses in order, then
 * the typed text. Each press is turned into byte offsets on grapheme, word or line bounds, and the
 * editor state does the move or edit. Handled presses are marked consumed and inserted text is
 * cleared, so what is left over stays available to other controls.
 */
#include "ui/controls/edit_keys.h"

#include <algorithm>

#include "ui/controls/text_bounds.h"
#include "ui/widgets/keyboard.h"

namespace winui {
namespace {

using widgets::Key;
using widgets::KeyPress;

// Typed text keeps no control characters (Tab and Enter arrive as keys).
std::string printable(std::string_view typed, bool multiline) {
  std::string out;
  for (char c : typed) {
    const auto b = static_cast<unsigned char>(c);
    // The unsigned byte matters: with a signed char, UTF-8 bytes from 0x80 up would compare below
    // 0x20 and be dropped.
    if ((b < 0x20 && !(multiline && c == '\n')) || b == 0x7F) continue;
    out += c;
  }
  return out;
}

}  // namespace

EditKeyResult apply_edit_keys(widgets::FrameInput& in, EditorState& state, std::string& text,
                              const EditKeyOptions& options) {
  EditKeyResult out;
  state.fit(text);
  const auto move = [&](std::size_t to, bool extend) {
    state.place_caret(text, to, extend);
    out.moved = true;
  };
  const auto copy = [&] {
    if (auto t = state.copy(text); t && options.copy_out) options.copy_out(*t);
  };
  const auto paste = [&] {
    if (options.ask_paste) options.ask_paste();
  };
  for (KeyPress& p : in.presses) {
    if (p.consumed || p.mods.alt) continue;
    const bool ctrl = p.mods.ctrl, shift = p.mods.shift;
    // Read anew for each press, since an earlier press in the same frame may have moved the
    // selection.
    const auto [from, to] = state.selection();
    bool handled = true;
    switch (p.key) {
      case Key::left:
      case Key::right: {
        // In right-to-left text Left counts as forward: (false != true) is true, so it moves
        // towards higher offsets.
        const bool forward = (p.key == Key::right) != options.right_to_left;
        // A plain arrow only collapses the selection to one of its ends: with 2..5 selected,
        // forward puts the caret at 5, not 6.
        if (state.has_selection() && !shift && !ctrl) {
          move(forward ? to : from, false);
        } else if (ctrl) {
          move(forward ? next_word_start(text, state.caret()) : previous_word_start(text, state.caret()), shift);
        } else {
          move(forward ? next_grapheme(text, state.caret()) : previous_grapheme(text, state.caret()), shift);
        }
        break;
      }
      case Key::home:
      case Key::end: {
        std::size_t target = p.key == Key::home ? 0 : text.size();
        if (options.multiline && !ctrl) {
          const std::size_t c = state.caret();
          if (p.key == Key::home) {
            // The search starts before the caret, so a line feed right after the caret does not
            // count as this line's start. In "ab\ncd" a caret at 4 finds the line feed at 2 and
            // goes to 3. At 0, c - 1 would wrap round and search the whole text.
            const std::size_t nl = c == 0 ? std::string::npos : text.rfind('\n', c - 1);
            target = nl == std::string::npos ? 0 : nl + 1;
          } else {
            const std::size_t nl = text.find('\n', c);
            target = nl == std::string::npos ? text.size() : nl;
          }
        }
        move(target, shift);
        break;
      }
      case Key::backspace:
        if (state.has_selection()) {
          out.changed |= state.delete_selection(text);
        } else {
          const std::size_t c = state.caret();
          out.changed |= state.erase(text, ctrl ? previous_word_start(text, c) : previous_grapheme(text, c), c);
        }
        break;
      case Key::del:
        // Shift+Delete is tested before the plain delete, which would otherwise remove the
        // selection without copying it. With nothing to cut, the press is still consumed.
        if (shift && !ctrl) {
          if (auto cut = state.cut(text)) {
            if (options.copy_out) options.copy_out(*cut);
            out.changed = true;
          }
        } else if (state.has_selection()) {
          out.changed |= state.delete_selection(text);
        } else {
          const std::size_t c = state.caret();
          out.changed |= state.erase(text, c, ctrl ? next_word_start(text, c) : next_grapheme(text, c));
        }
        break;
      case Key::insert:
        if (ctrl && !shift) {
          copy();
        } else if (shift && !ctrl) {
          paste();
        } else {
          handled = false;
        }
        break;
      case Key::enter:
        if (options.multiline && !ctrl) {
          out.changed |= state.insert(text, "\n");
        } else {
          // Left unconsumed, so the dialog around a one-line box can still act on Enter.
          handled = false;
        }
        break;
      case Key::a:
      case Key::c:
      case Key::x:
      case Key::v:
      case Key::y:
      case Key::z:
        if (!ctrl) {
          handled = false;
          break;
        }
        if (p.key == Key::a) {
          state.select_all(text);
          out.moved = true;
        } else if (p.key == Key::c) {
          copy();
        } else if (p.key == Key::x) {
          if (auto cut = state.cut(text)) {
            if (options.copy_out) options.copy_out(*cut);
            out.changed = true;
          }
        } else if (p.key == Key::v) {
          paste();
        } else if (p.key == Key::y || shift) {
          out.changed |= state.redo(text);
        } else {
          out.changed |= state.undo(text);
        }
        break;
      default:
        handled = false;
        break;
    }
    if (handled) p.consumed = true;
  }
  for (std::string& typed : in.text) {
    if (widgets::access_chord_text(in, typed)) continue;  // left for the control it names
    const std::string piece = printable(typed, options.multiline);
    if (!piece.empty()) out.changed |= state.insert(text, piece, true);
    // Cleared even when nothing printable was left, so no later reader of this frame's input gets
    // it.
    typed.clear();
  }
  return out;
}

}  // namespace winui
