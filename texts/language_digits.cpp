/*
 * Converts numbers between ASCII digits and the UI language's digits and decimal mark, working on
 * text and not on values. Writing goes through in_language_digits, which caches ten digit strings,
 * and in_language_decimal, which then replaces the marks. Reading goes through ascii_digits, with
 * ascii_decimal on top of it for the marks.
 */
#include "texts/language_digits.h"

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "i18n/number_format.h"
#include "texts/number_texts.h"
#include "texts/ui_language.h"

namespace i18n {

std::string in_language_digits(std::string_view text) {
  if (english_style() || text.find_first_of("0123456789") == std::string_view::npos) return std::string(text);
  // The ten digits of the number format in use, found again when the format changes.
  static std::mutex mutex;
  // Holding the pointer keeps the cached format alive, so a new format can't get the same address
  // and pass for the old one.
  static std::shared_ptr<const intl::NumberFormat> format_seen;
  static std::array<std::string, 10> digits;
  std::array<std::string, 10> shown;
  {
    const std::shared_ptr<const intl::NumberFormat> format = catalogue().number_format();
    const std::lock_guard lock(mutex);
    if (format != format_seen) {
      format_seen = format;
      for (unsigned d = 0; d < 10; ++d) digits[d] = format_integer(d);
    }
    // Copied under the lock, because another thread may refill the cache while the loop below
    // runs.
    shown = digits;
  }
  std::string out;
  out.reserve(text.size() * 2);
  for (const char c : text) {
    if (c >= '0' && c <= '9') out += shown[static_cast<unsigned>(c - '0')];
    else out += c;
  }
  return out;
}

std::string decimal_mark() {
  if (english_style()) return ".";
  // Formats 1.5 (digits 15, scale 1) and takes the piece between the whole part and the fraction.
  return intl::format_parts(*catalogue().number_format(), {.digits = "15", .scale = 1}).decimal_text.value_or(".");
}

std::string in_language_decimal(std::string_view text) {
  if (english_style()) return std::string(text);
  const std::string mark = decimal_mark();
  std::string out;
  for (const char c : in_language_digits(text)) {
    if (c == '.' || c == ',') out += mark;
    else out += c;
  }
  return out;
}

std::string ascii_decimal(std::string_view text) {
  std::string out = ascii_digits(text);
  for (const std::string& mark : {decimal_mark(), std::string("\u066B")}) {
    if (mark == "." || mark.empty()) continue;
    // The replacement is one byte, so the search resumes right behind it; "2,5" with the mark ","
    // becomes "2.5".
    for (std::size_t at = out.find(mark); at != std::string::npos; at = out.find(mark, at + 1)) out.replace(at, mark.size(), ".");
  }
  return out;
}

std::string ascii_digits(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto length = static_cast<std::int32_t>(text.size());
  std::int32_t at = 0;
  while (at < length) {
    const std::int32_t from = at;
    UChar32 c = 0;
    // Moves at past one whole character; an ill-formed sequence gives a negative c and falls to
    // the branch that copies its bytes unchanged.
    U8_NEXT(bytes, at, length, c);
    if (c >= 0x80 && u_charType(c) == U_DECIMAL_DIGIT_NUMBER) {
      out += static_cast<char>('0' + u_charDigitValue(c));
    } else {
      out.append(text.data() + from, static_cast<std::size_t>(at - from));
    }
  }
  return out;
}

}  // namespace i18n
