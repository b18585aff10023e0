/*
 * Splits a menu label into its visible text and the position of its access key, then derives the
 * key to match from that. Both look-ups parse the label first and walk the text with the same
 * sequence lengths, so their character counts agree with the parser's.
 */
#include "ui/menu/access_key.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cctype>

namespace chrome {
namespace {

// The length in bytes of the UTF-8 sequence that starts with `lead`.
std::size_t sequence_length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if ((lead >> 5) == 0x6) return 2;
  if ((lead >> 4) == 0xE) return 3;
  if ((lead >> 3) == 0x1E) return 4;
  // A stray continuation byte counts as one character, so the loops always advance.
  return 1;
}

}  // namespace

AccessKeyLabel parse_access_key(std::string_view label) {
  AccessKeyLabel out;
  std::size_t characters = 0;
  std::size_t i = 0;
  while (i < label.size()) {
    if (label[i] != '&' || i + 1 == label.size()) {
      // The length is cut at the label's end in case the last sequence is incomplete.
      const std::size_t n = std::min(sequence_length(static_cast<unsigned char>(label[i])), label.size() - i);
      out.text.append(label.substr(i, n));
      i += n;
      ++characters;
      continue;
    }
    if (label[i + 1] == '&') {
      out.text.push_back('&');
      i += 2;
      ++characters;
      continue;
    }
    // This is the index the next character will get: "Save &As" gives 5, and "A&&B&C" gives 3 with
    // the text "A&BC".
    out.key = characters;
    ++i;  // the mark; the character after it follows as any other
  }
  return out;
}

std::optional<char> access_letter(std::string_view label) {
  const AccessKeyLabel parsed = parse_access_key(label);
  if (!parsed.key) return std::nullopt;
  std::size_t characters = 0;
  for (std::size_t i = 0; i < parsed.text.size();) {
    const auto lead = static_cast<unsigned char>(parsed.text[i]);
    if (characters == *parsed.key) {
      // The ASCII test comes first, so a marked letter such as "Ö" yields nothing here, while
      // access_key_char still returns it.
      if (lead >= 0x80 || !std::isalnum(lead)) return std::nullopt;
      return static_cast<char>(std::tolower(lead));
    }
    i += sequence_length(lead);
    ++characters;
  }
  return std::nullopt;
}

std::string access_key_char(std::string_view label) {
  const AccessKeyLabel parsed = parse_access_key(label);
  const std::size_t wanted = parsed.key.value_or(0);
  std::size_t characters = 0;
  for (std::size_t i = 0; i < parsed.text.size(); ++characters) {
    const std::size_t length = std::min(sequence_length(static_cast<unsigned char>(parsed.text[i])), parsed.text.size() - i);
    if (characters == wanted) {
      icu::UnicodeString c = icu::UnicodeString::fromUTF8(icu::StringPiece(parsed.text.data() + i, static_cast<std::int32_t>(length)));
      std::string out;
      // The root locale keeps "I" becoming "i" whatever the user's language, Turkish included.
      c.toLower(icu::Locale::getRoot()).toUTF8String(out);
      return out;
    }
    i += length;
  }
  return {};
}

}  // namespace chrome
