/*
 * Fills a template by cutting it into literal pieces and values, deciding once for the whole
 * sentence whether direction isolates are needed, and then joining the pieces. Wrapping goes
 * through isolate(), which balances the controls inside a value so that they can't close or leave
 * open anything in the text around it. The scans decode UTF-8 one character at a time, but what is
 * copied to the output is the original bytes, so malformed input passes through unchanged.
 */
#include "i18n/placeholders.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>

#include "core/utf8.h"

namespace intl {
namespace {

constexpr char32_t kPopDirectionalFormatting = 0x202c;

bool is_initiator(char32_t c) { return c >= kLeftToRightIsolate && c <= kFirstStrongIsolate; }
bool is_embedding(char32_t c) { return c == 0x202a || c == 0x202b || c == 0x202d || c == 0x202e; }
bool is_direction_control(char32_t c) {
  return is_initiator(c) || c == kPopDirectionalIsolate || is_embedding(c) || c == kPopDirectionalFormatting ||
         c == 0x200e || c == 0x200f || c == 0x061c;
}

// Calls `visit(code point, byte offset, byte length)` for each character; bad bytes read as U+FFFD.
template <class Visit>
void for_each_char(std::string_view text, Visit&& visit) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto length = static_cast<std::int32_t>(text.size());
  std::int32_t i = 0;
  while (i < length) {
    const std::int32_t start = i;
    UChar32 c = 0;
    // Moves i past the character or the malformed bytes; the latter give a negative c.
    U8_NEXT(bytes, i, length, c);
    if (c < 0) c = 0xfffd;
    if (!visit(static_cast<char32_t>(c), static_cast<std::size_t>(start), static_cast<std::size_t>(i - start))) return;
  }
}

bool all_ascii(std::string_view text) {
  // Plain char may be signed, and a byte from 0x80 up would then be negative and pass as ASCII
  // without the cast.
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The test is by bidi class, so the invisible marks U+200F and U+061C count as right-to-left too,
// while Arabic digits, which have a class of their own, don't.
bool has_right_to_left_letter(std::string_view text) {
  if (all_ascii(text)) return false;
  bool found = false;
  for_each_char(text, [&](char32_t c, std::size_t, std::size_t) {
    const auto dir = u_charDirection(static_cast<UChar32>(c));
    found = dir == U_RIGHT_TO_LEFT || dir == U_RIGHT_TO_LEFT_ARABIC;
    return !found;
  });
  return found;
}

bool has_direction_control(std::string_view text) {
  if (all_ascii(text)) return false;
  bool found = false;
  for_each_char(text, [&](char32_t c, std::size_t, std::size_t) {
    found = is_direction_control(c);
    return !found;
  });
  return found;
}

// The initiator and inside of a wholly isolated text (the initiator is always three bytes).
std::pair<char32_t, std::string_view> unwrap(std::string_view text) {
  char32_t initiator = 0;
  for_each_char(text, [&](char32_t c, std::size_t, std::size_t) {
    initiator = c;
    return false;
  });
  // Needs a text that is_wholly_isolated() accepted: the initiator and the closing U+2069 take
  // three bytes each, and a text shorter than six would make the length wrap around.
  return {initiator, text.substr(3, text.size() - 6)};
}

// The isolate a value is wrapped in. A first-strong isolate takes its direction from the first
// letter outside the isolates nested in it, so a value whose first letter stands in one (a
// translated problem and its cause, each isolated) would be laid out left to right in any
// language: such a value takes the direction of that letter.
char32_t initiator_for(std::string_view text) {
  // Without controls there is no nested isolate to hide the first letter, so first-strong already
  // finds the right direction.
  if (!has_direction_control(text)) return kFirstStrongIsolate;
  char32_t found = kFirstStrongIsolate;
  int depth = 0;
  for_each_char(text, [&](char32_t c, std::size_t, std::size_t) {
    if (is_initiator(c)) ++depth;
    if (c == kPopDirectionalIsolate && depth > 0) --depth;
    const auto dir = u_charDirection(static_cast<UChar32>(c));
    const bool left = dir == U_LEFT_TO_RIGHT;
    const bool right = dir == U_RIGHT_TO_LEFT || dir == U_RIGHT_TO_LEFT_ARABIC;
    // A first letter at depth 0 keeps the first-strong isolate, which sees that letter itself.
    // Only a letter inside a nested isolate forces the direction: for U+2068, a Hebrew word,
    // U+2069 the result is U+2067.
    if ((left || right) && depth > 0) found = left ? kLeftToRightIsolate : kRightToLeftIsolate;
    return !left && !right;
  });
  return found;
}

struct Piece {
  std::string_view text;
  bool value = false;
};

}  // namespace

bool is_wholly_isolated(std::string_view text) {
  int depth = 0;
  bool result = false;
  for_each_char(text, [&](char32_t c, std::size_t at, std::size_t len) {
    if (is_initiator(c)) {
      ++depth;
      return true;
    }
    // Reached at the first character when the text doesn't begin with an initiator.
    if (depth == 0) return false;
    if (c == kPopDirectionalIsolate) {
      if (depth == 1) {
        // The isolate opened first closes here, which counts only at the very end: two isolates
        // side by side are not one wholly isolated text.
        result = at + len == text.size();
        return false;
      }
      --depth;
    }
    return true;
  });
  return result;
}

std::string isolate(char32_t initiator, std::string_view text) {
  enum class Open { embedding, isolate };
  // The embeddings and isolates still open, innermost last; the outer wrapper is not among them.
  std::vector<Open> open;
  std::string out;
  out.reserve(text.size() + 6);
  utf8::append(out, initiator);
  for_each_char(text, [&](char32_t c, std::size_t at, std::size_t len) {
    if (is_embedding(c)) {
      open.push_back(Open::embedding);
    } else if (c == kPopDirectionalFormatting) {
      // U+202C closes an embedding only when that is the innermost thing open; across an isolate's
      // border it has no effect, so it is dropped.
      if (open.empty() || open.back() != Open::embedding) return true;
      open.pop_back();
    } else if (is_initiator(c)) {
      open.push_back(Open::isolate);
    } else if (c == kPopDirectionalIsolate) {
      // With no isolate open inside the text, this closer would end the outer wrapper early.
      if (std::find(open.begin(), open.end(), Open::isolate) == open.end()) return true;
      // Embeddings left open inside the isolate are closed before it: U+2068 U+202B x U+2069 comes
      // out with U+202C before the U+2069.
      while (open.back() != Open::isolate) {
        utf8::append(out, kPopDirectionalFormatting);
        open.pop_back();
      }
      open.pop_back();
    }
    out.append(text.substr(at, len));
    return true;
  });
  // Innermost first, so that the closers nest correctly.
  for (auto it = open.rbegin(); it != open.rend(); ++it) {
    utf8::append(out, *it == Open::embedding ? kPopDirectionalFormatting : kPopDirectionalIsolate);
  }
  utf8::append(out, kPopDirectionalIsolate);
  return out;
}

std::string without_isolates(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for_each_char(text, [&](char32_t c, std::size_t at, std::size_t length) {
    if (!(is_initiator(c) || c == kPopDirectionalIsolate)) out.append(text.substr(at, length));
    return true;
  });
  return out;
}

std::string isolate_ltr(std::string_view text) { return isolate(kLeftToRightIsolate, text); }
std::string isolate_first_strong(std::string_view text) { return isolate(kFirstStrongIsolate, text); }

std::string isolate_names(std::string_view text, std::initializer_list<std::string_view> names) {
  std::string out(text);
  if (!has_right_to_left_letter(text)) return out;
  // The UTF-8 bytes of U+2066, taken from an empty isolate.
  const std::string opener = isolate_ltr("").substr(0, 3);
  for (const std::string_view name : names) {
    // An empty name is found at any position, so the loop below would insert wrappers without end.
    if (name.empty()) continue;
    const std::string wrapped = isolate_ltr(name);
    for (std::size_t at = out.find(name); at != std::string::npos; at = out.find(name, at)) {
      // Already isolated by the sentence itself.
      if (at >= opener.size() && std::string_view(out).substr(at - opener.size(), opener.size()) == opener) {
        at += name.size();
        continue;
      }
      out.replace(at, name.size(), wrapped);
      // Goes on after the wrapper, or the search would find the same name inside it again.
      at += wrapped.size();
    }
  }
  return out;
}

// Values are put in as finished pieces and not searched again, so braces in a file name stay as
// they are. The pieces are views into the template and the values, which have to live until the
// result is built.
std::string fill_placeholders(std::string_view template_text, const PlaceholderValues& values) {
  std::vector<Piece> pieces;
  std::size_t pos = 0;
  while (pos < template_text.size()) {
    const std::size_t open = template_text.find('{', pos);
    if (open == std::string_view::npos) {
      pieces.push_back({template_text.substr(pos)});
      break;
    }
    if (open > pos) pieces.push_back({template_text.substr(pos, open - pos)});
    const std::size_t close = template_text.find('}', open + 1);
    if (close == std::string_view::npos) {
      pieces.push_back({template_text.substr(open)});
      break;
    }
    const std::string_view name = template_text.substr(open + 1, close - open - 1);
    const auto found = std::find_if(values.begin(), values.end(), [&](const auto& v) { return v.first == name; });
    if (found == values.end()) {
      pieces.push_back({template_text.substr(open, close - open + 1)});
    } else {
      pieces.push_back({found->second, true});
    }
    pos = close + 1;
  }

  bool needed = false;
  for (const Piece& p : pieces) {
    if (has_right_to_left_letter(p.text)) needed = true;
    if (p.value) {
      // A wrapper the caller put around the value is no reason to isolate; only controls inside it
      // are.
      const std::string_view inside = is_wholly_isolated(p.text) ? unwrap(p.text).second : p.text;
      if (has_direction_control(inside)) needed = true;
    }
    if (needed) break;
  }

  std::string out;
  for (const Piece& p : pieces) {
    if (!p.value) {
      out.append(p.text);
    } else if (needed) {
      // An empty value would leave a pair of invisible characters around nothing.
      if (p.text.empty()) continue;
      if (is_wholly_isolated(p.text)) {
        const auto [initiator, inside] = unwrap(p.text);
        // The old wrapper is taken off first so that it isn't doubled. A direction the caller
        // fixed is kept; a first-strong one is worked out again from the inside.
        out += isolate(initiator == kFirstStrongIsolate ? initiator_for(inside) : initiator, inside);
      } else {
        out += isolate(initiator_for(p.text), p.text);
      }
    } else {
      out.append(is_wholly_isolated(p.text) ? unwrap(p.text).second : p.text);
    }
  }
  return out;
}

}  // namespace intl
