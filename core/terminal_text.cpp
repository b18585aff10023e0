#include "core/terminal_text.h"

#include <fmt/format.h>

namespace terminal {
namespace {

// The bidirectional embeddings, overrides and isolates (U+202A..U+202E, U+2066..U+2069): shown
// raw they reorder what follows them on the line, so "x\u202egpj.exe" reads as "xexe.jpg".
bool is_direction_control(std::string_view text, std::size_t i) {
  if (i + 2 >= text.size() || static_cast<unsigned char>(text[i]) != 0xE2) return false;
  const auto second = static_cast<unsigned char>(text[i + 1]);
  const auto third = static_cast<unsigned char>(text[i + 2]);
  return (second == 0x80 && third >= 0xAA && third <= 0xAE) || (second == 0x81 && third >= 0xA6 && third <= 0xA9);
}

}  // namespace

std::string escape_controls(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x20 || byte == 0x7F) {
      out += fmt::format("\\x{:02x}", byte);
    } else if (byte == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
      // UTF-8 of a C1 control: some terminals take U+009B as the start of a sequence.
      out += fmt::format("\\u{:04x}", static_cast<unsigned char>(text[++i]));
    } else if (is_direction_control(text, i)) {
      const auto second = static_cast<unsigned char>(text[i + 1]);
      const auto third = static_cast<unsigned char>(text[i + 2]);
      out += fmt::format("\\u{:04x}", 0x2000 | ((second & 0x3F) << 6) | (third & 0x3F));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace terminal
