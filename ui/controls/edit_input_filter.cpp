/*
 * Rewrites an edit box's input before the editor sees it. Pasted text is copied byte by byte into
 * a cleaned string, and key presses are copied into a new list in which one press may become two.
 * The inputs are never changed in place.
 */
#include "ui/controls/edit_input_filter.h"

namespace winui {
namespace {

using widgets::Key;
using widgets::KeyPress;
using widgets::Mods;

bool is_line_end(char c) { return c == '\n' || c == '\r'; }

}  // namespace

std::string clean_single_line_paste(std::string_view text) {
  while (!text.empty() && is_line_end(text.back())) text.remove_suffix(1);
  std::string spaced;
  spaced.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // The pair is tested before the single characters, so CR LF gives one space and not two.
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      spaced += ' ';
      ++i;
    } else if (c == '\n' || c == '\r' || c == '\t') {
      spaced += ' ';
    } else {
      spaced += c;
    }
  }
  std::string out;
  out.reserve(spaced.size());
  for (std::size_t i = 0; i < spaced.size(); ++i) {
    const auto b = static_cast<unsigned char>(spaced[i]);
    // Tabs and line ends inside the text are spaces by now, so this drops only the remaining
    // control bytes.
    if (b < 0x20 || b == 0x7F) continue;
    // U+0080..U+009F are C2 80..C2 9F in UTF-8.
    if (b == 0xC2 && i + 1 < spaced.size()) {
      const auto next = static_cast<unsigned char>(spaced[i + 1]);
      if (next >= 0x80 && next <= 0x9F) {
        ++i;
        continue;
      }
    }
    out += spaced[i];
  }
  return out;
}

std::string clean_multiline_paste(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Only the CR of a pair is skipped; its line feed is copied on the next turn, and a lone CR
    // stays.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out += text[i];
  }
  return out;
}

std::vector<KeyPress> rewrite_password_keys(const std::vector<KeyPress>& presses) {
  std::vector<KeyPress> out;
  out.reserve(presses.size());
  for (const KeyPress& p : presses) {
    if (p.consumed || !p.mods.ctrl) {
      out.push_back(p);
      continue;
    }
    const Mods kept{false, false, p.mods.shift, false};
    switch (p.key) {
      case Key::left:
        out.push_back({Key::home, kept, false});
        break;
      case Key::right:
        out.push_back({Key::end, kept, false});
        break;
      case Key::backspace:
        // The order matters: the first press selects back to the start, the second deletes that
        // selection. With the caret at 3 in "abcdef" and nothing selected, "def" remains.
        out.push_back({Key::home, Mods{false, false, true, false}, false});
        out.push_back({Key::backspace, Mods{}, false});
        break;
      case Key::del:
        out.push_back({Key::end, Mods{false, false, true, false}, false});
        out.push_back({Key::del, Mods{}, false});
        break;
      default:
        out.push_back(p);
        break;
    }
  }
  return out;
}

}  // namespace winui
