/*
 * Answers by a linear scan of a fixed table of code point ranges.
 */
#include "core/format_chars.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace unicode_format {
namespace {

// Both ends are inclusive, so a single code point is a pair with equal ends.
constexpr std::pair<char32_t, char32_t> kFormatChars[] = {
    {0x00AD, 0x00AD}, {0x0600, 0x0605}, {0x061C, 0x061C}, {0x06DD, 0x06DD},   {0x070F, 0x070F},
    {0x0890, 0x0891}, {0x08E2, 0x08E2}, {0x180E, 0x180E}, {0x200B, 0x200F},   {0x202A, 0x202E},
    {0x2060, 0x2064}, {0x2066, 0x206F}, {0xFEFF, 0xFEFF}, {0xFFF9, 0xFFFB},   {0x110BD, 0x110BD},
    {0x110CD, 0x110CD}, {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0001, 0xE0001},
    {0xE0020, 0xE007F},
};

}  // namespace

bool is_format_char(char32_t cp) {
  // U+200D lies within 200B to 200F and gives true; U+2065 falls between two ranges and gives
  // false.
  return std::any_of(std::begin(kFormatChars), std::end(kFormatChars),
                     [cp](const auto& r) { return cp >= r.first && cp <= r.second; });
}

}  // namespace unicode_format
