/*
 * Changes the case of UTF-8 text, by the ASCII helpers when they are enough and through ICU
 * otherwise.
 */
#include "tools/internal/unicode_case.h"

#include "core/ascii.h"
#include "core/utf8.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>

namespace tools_text {
namespace {

bool is_ascii(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

template <class Map>
std::string mapped(std::string_view text, Map map) {
  // ICU gets repaired UTF-8, and the result may differ in length from the input: upper case of "ß"
  // is "SS".
  const std::string valid = utf8::lossy(text);
  auto u = icu::UnicodeString::fromUTF8(icu::StringPiece(valid.data(), static_cast<std::int32_t>(valid.size())));
  map(u);
  std::string out;
  u.toUTF8String(out);
  return out;
}

}  // namespace

std::string to_lower(std::string_view text) {
  if (is_ascii(text)) return ascii::lower(text);
  // The root locale keeps the result independent of the user's language, such as the Turkish rules
  // for "i".
  return mapped(text, [](icu::UnicodeString& u) { u.toLower(icu::Locale::getRoot()); });
}

std::string to_upper(std::string_view text) {
  if (is_ascii(text)) return ascii::upper(text);
  return mapped(text, [](icu::UnicodeString& u) { u.toUpper(icu::Locale::getRoot()); });
}

}  // namespace tools_text
