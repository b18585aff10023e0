/*
 * Works on UTF-8 text by character offset, so callers never handle bytes. The range and edit
 * functions count the characters, bring the offsets into range, turn them into byte positions and
 * cut there, so a multi-byte character is not split. Unit lookup builds a sorted list of
 * boundaries, from a scan for line breaks or from ICU, and returns the pair around the offset. No
 * state is kept between calls, so each call scans the text again.
 */
#include "ui/access/text_units.h"

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace a11y {

namespace {

// The byte offset of character `n` (clamped to the text).
std::size_t byte_of(std::string_view text, int n) {
  std::int32_t at = 0;
  const auto length = std::int32_t(text.size());
  // Stops at the end of the text when `n` is too large. In "aéb", n = 2 steps over one byte and
  // then two, giving 3.
  if (n > 0) U8_FWD_N(text.data(), at, length, n);
  return std::size_t(at);
}

std::unique_ptr<icu::BreakIterator> breaker(TextUnit unit) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::BreakIterator> out(unit == TextUnit::word
                                              ? icu::BreakIterator::createWordInstance(icu::Locale::getRoot(), status)
                                              : icu::BreakIterator::createSentenceInstance(icu::Locale::getRoot(), status));
  return U_SUCCESS(status) ? std::move(out) : nullptr;
}

// Word and sentence boundaries as character offsets, both ends of the text included.
std::vector<int> icu_boundaries(std::string_view text, TextUnit unit) {
  const icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), std::int32_t(text.size())));
  std::vector<int> out;
  auto it = breaker(unit);
  // Without an iterator the whole text counts as one unit.
  if (!it) return {0, u.countChar32()};
  it->setText(u);
  std::vector<int> units;
  for (std::int32_t b = it->first(); b != icu::BreakIterator::DONE; b = it->next()) units.push_back(b);
  // A word keeps the spaces after it: a boundary that starts a run of white space is dropped.
  for (std::size_t i = 0; i < units.size(); ++i) {
    const std::int32_t b = units[i];
    // "hi you" breaks at 0, 2, 3, 6; the 2 stands before a space and goes, leaving 0, 3, 6. The
    // first and last boundaries stay, so the list still spans the text.
    if (unit == TextUnit::word && i > 0 && i + 1 < units.size() && b < u.length() && u_isUWhiteSpace(u.char32At(b)))
      continue;
    // ICU's boundaries index UTF-16 units; a character stored as a surrogate pair must count once.
    out.push_back(u.countChar32(0, b));
  }
  return out;
}

std::vector<int> line_boundaries(std::string_view text) {
  std::vector<int> out{0};
  int n = 0;
  for (std::int32_t at = 0; at < std::int32_t(text.size());) {
    UChar32 c;
    U8_NEXT(text.data(), at, std::int32_t(text.size()), c);
    ++n;
    // A break that ends the text opens no empty line after it: "a\nb\n" gives 0, 2, 4.
    if (c == '\n' && at < std::int32_t(text.size())) out.push_back(n);
  }
  out.push_back(n);
  return out;
}

}  // namespace

int character_count(std::string_view text) {
  int n = 0;
  for (std::int32_t at = 0; at < std::int32_t(text.size()); ++n) U8_FWD_1(text.data(), at, std::int32_t(text.size()));
  return n;
}

std::string character_range(std::string_view text, int start, int end) {
  const int count = character_count(text);
  if (end < 0 || end > count) end = count;
  if (start < 0 || start >= end) return {};
  const std::size_t from = byte_of(text, start);
  return std::string(text.substr(from, byte_of(text, end) - from));
}

UnitRange unit_at(std::string_view text, int offset, TextUnit unit) {
  const int count = character_count(text);
  if (count == 0) return {};
  // An offset at the end moves back onto the last character, so it finds the last unit.
  offset = std::clamp(offset, 0, count - 1);
  if (unit == TextUnit::character) return {offset, offset + 1};
  const std::vector<int> bounds = unit == TextUnit::line || unit == TextUnit::paragraph ? line_boundaries(text)
                                                                                       : icu_boundaries(text, unit);
  // The first boundary above the offset closes its unit: with 0, 3, 6, offset 2 gives {0, 3} and
  // offset 3 gives {3, 6}.
  for (std::size_t i = 1; i < bounds.size(); ++i)
    if (offset < bounds[i]) return {bounds[i - 1], bounds[i]};
  return {0, count};
}

std::string remove_characters(std::string_view text, int start, int end) {
  const int count = character_count(text);
  if (end < 0 || end > count) end = count;
  // A negative start means the beginning here, whereas character_range returns nothing for it.
  start = std::clamp(start, 0, count);
  if (start >= end) return std::string(text);
  const std::size_t from = byte_of(text, start), to = byte_of(text, end);
  return std::string(text.substr(0, from)) + std::string(text.substr(to));
}

std::string insert_characters(std::string_view text, int start, std::string_view insert) {
  const std::size_t at = byte_of(text, std::clamp(start, 0, character_count(text)));
  return std::string(text.substr(0, at)) + std::string(insert) + std::string(text.substr(at));
}

}  // namespace a11y
