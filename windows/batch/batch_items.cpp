/*
 * Builds the texts that replace the asterisk, as UTF-8 letters or padded decimal numbers. Both
 * loops stop on the last value itself, before the counter steps past it.
 */
#include "windows/batch/batch_items.h"

#include <algorithm>

#include "core/utf8.h"

namespace batch {

namespace {
constexpr std::uint32_t kMaxWidth = 65535;
}  // namespace

std::vector<std::string> letter_items(char32_t first, char32_t last) {
  std::vector<std::string> items;
  if (first > last || last > 0x10FFFF) return items;
  for (char32_t cp = first;; ++cp) {
    // Surrogates are not characters and have no valid UTF-8 form.
    if (cp < 0xD800 || cp > 0xDFFF) {
      std::string text;
      utf8::append(text, cp);
      items.push_back(std::move(text));
    }
    if (cp == last) break;
  }
  return items;
}

std::vector<std::string> number_items(std::uint64_t first, std::uint64_t last, std::uint32_t width) {
  std::vector<std::string> items;
  width = std::min(width, kMaxWidth);
  for (std::uint64_t n = first; n <= last; ++n) {
    auto digits = std::to_string(n);
    // The width is a minimum: 8 to 11 at width 2 gives 08, 09, 10, 11. Without the test the
    // unsigned subtraction would wrap for longer numbers.
    if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
    items.push_back(std::move(digits));
    if (n == last) break;  // `last` may be the largest value
  }
  return items;
}

}  // namespace batch
