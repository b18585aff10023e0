/*
 * Treats names as raw bytes: the cutting helpers look only at each byte's top two bits, and the
 * reading helpers turn other encodings into UTF-8. from_cp437 falls back on repair_utf8 when ICU
 * has no such converter or the conversion fails.
 */
#include "extract/internal/name_text.h"

#include <unicode/ucnv.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <cstdint>
#include <memory>

#include "core/utf8.h"

namespace extract::detail {
std::size_t count_chars(std::string_view text) {
  std::size_t n = 0;
  for (const char c : text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

std::string drop_last_chars(std::string_view name, std::size_t chars) {
  std::size_t end = name.size();
  while (chars > 0 && end > 0) {
    // Steps back over continuation bytes to the lead byte, so a character goes whole: dropping 1
    // from 61 C3 A9 moves end from 3 to 1.
    --end;
    while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) --end;
    --chars;
  }
  // chars is still above 0 only when the name ran out first.
  return chars > 0 ? std::string() : std::string(name.substr(0, end));
}

std::string repair_utf8(std::string_view text) {
  if (utf8::valid(text)) return std::string(text);
  std::string out;
  const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto length = static_cast<std::int32_t>(text.size());
  std::int32_t i = 0;
  while (i < length) {
    UChar32 c = 0;
    U8_NEXT(s, i, length, c);
    // U8_NEXT has already moved i past the bad bytes when c is negative, so the loop can't stall.
    utf8::append(out, c < 0 ? U'\uFFFD' : static_cast<char32_t>(c));
  }
  return out;
}

std::string from_cp437(std::string_view bytes) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<UConverter, decltype(&ucnv_close)> converter(ucnv_open("ibm-437", &status), &ucnv_close);
  if (U_FAILURE(status)) return repair_utf8(bytes);
  icu::UnicodeString s(bytes.data(), static_cast<std::int32_t>(bytes.size()), converter.get(), status);
  if (U_FAILURE(status)) return repair_utf8(bytes);
  std::string out;
  s.toUTF8String(out);
  return out;
}

}  // namespace extract::detail
