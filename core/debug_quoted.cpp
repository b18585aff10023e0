/*
 * Escapes byte by byte; bytes from 0x80 up pass unchanged, which keeps UTF-8 sequences whole.
 */
#include "core/debug_quoted.h"

namespace debug_text {

std::string quoted(std::string_view text, Escapes escapes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "\"";
  for (const char c : text) {
    // Where char is signed, such bytes would be negative and pass for control characters below.
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (escapes == Escapes::quote_and_backslash) {
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (u < 0x20 || u == 0x7F) {
      out += "\\u{";
      if (u >= 0x10) out += kHex[u >> 4];
      out += kHex[u & 0xF];
      out += '}';
    } else {
      out += c;
    }
  }
  return out + "\"";
}

}  // namespace debug_text
