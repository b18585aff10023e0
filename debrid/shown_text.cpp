/*
 * Cleans a service's text in two passes over UTF-8 bytes. The first drops control characters and
 * turns blank ones into spaces; after trimming, the second counts characters and cuts, so outer
 * blanks do not use up the limit.
 */
#include "debrid/shown_text.h"

namespace debrid {

namespace {
bool blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }
}  // namespace

std::string shown_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t chars = 0;
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t len = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    // A sequence broken off at the end is clipped to the bytes that are left.
    if (i + len > text.size()) len = text.size() - i;
    const std::string_view ch = text.substr(i, len);
    i += len;
    const bool c0 = lead < 0x20 || lead == 0x7F;
    // U+0080 to U+009F are the two-byte sequences C2 80 to C2 9F; from C2 A0 on the characters are
    // printable and kept.
    const bool c1 = lead == 0xC2 && ch.size() == 2 && static_cast<unsigned char>(ch[1]) < 0xA0;
    if (c0 || c1) {
      if (blank(static_cast<char>(lead))) out += ' ';  // a line break between words stays a gap
      continue;
    }
    out += ch;
  }
  const auto first = out.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  out.erase(0, first);
  out.erase(out.find_last_not_of(' ') + 1);
  // Cut after kMaxShownChars characters.
  for (std::size_t i = 0; i < out.size(); ++i) {
    // Bytes of the form 10xxxxxx continue a character and are not counted. The 301st lead byte
    // finds `chars` at 300, and the text is cut just before it.
    if ((static_cast<unsigned char>(out[i]) & 0xC0) != 0x80 && chars++ == kMaxShownChars) {
      out.resize(i);
      break;
    }
  }
  return out;
}

}  // namespace debrid
