/*
 * Decodes the UTF-8 text to UTF-16 for ICU and maps its base direction to a bool, with ICU's
 * neutral answer becoming nullopt.
 */
#include "ui/text/paragraph_direction.h"

#include <unicode/ubidi.h>
#include <unicode/unistr.h>

namespace text {

std::optional<bool> first_strong_right_to_left(std::string_view utf8) {
  const icu::UnicodeString u =
      icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<std::int32_t>(utf8.size())));
  switch (ubidi_getBaseDirection(u.getBuffer(), u.length())) {
    case UBIDI_RTL: return true;
    case UBIDI_LTR: return false;
    default: return std::nullopt;
  }
}

}  // namespace text
