/*
 * Finds cursor stops in UTF-8 text as byte offsets: character boundaries, word starts and the
 * segment around a position. Each call builds its own ICU break iterator over the text and drops
 * it at the end, so nothing is kept between calls. When the iterator cannot be made, the character
 * functions fall back to single bytes and the word functions to an end of the text.
 */
#include "ui/controls/text_bounds.h"

#include <unicode/brkiter.h>
#include <unicode/utext.h>

#include <algorithm>
#include <memory>

namespace winui {
namespace {

// A break iterator over the UTF-8 text itself, so its offsets are byte offsets.
class Breaks {
 public:
  Breaks(std::string_view text, bool words) {
    UErrorCode status = U_ZERO_ERROR;
    // The iterator reads the caller's bytes in place, so the text must outlive this object.
    utext_ = utext_openUTF8(nullptr, text.data(), static_cast<std::int64_t>(text.size()), &status);
    it_.reset(words ? icu::BreakIterator::createWordInstance(icu::Locale::getRoot(), status)
                    : icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_SUCCESS(status) && it_) it_->setText(utext_, status);
    // A null iterator is the sign of failure; callers test get() before use.
    if (U_FAILURE(status)) it_.reset();
  }
  ~Breaks() { utext_close(utext_); }
  Breaks(const Breaks&) = delete;
  Breaks& operator=(const Breaks&) = delete;

  [[nodiscard]] icu::BreakIterator* get() const { return it_.get(); }

 private:
  UText* utext_ = nullptr;
  std::unique_ptr<icu::BreakIterator> it_;
};

// Whether the segment that begins at the iterator's current boundary is a word (letters, digits,
// ideographs), not spaces or punctuation.
bool starts_word(icu::BreakIterator& it) { return it.getRuleStatus() != UBRK_WORD_NONE; }

}  // namespace

// The result begins with 0 and ends with the text's size; empty text gives 0 alone. An "e" with a
// two-byte combining accent, then "a", gives 0, 3, 4.
std::vector<std::size_t> grapheme_bounds(std::string_view text) {
  std::vector<std::size_t> out{0};
  Breaks b(text, false);
  if (!b.get()) {
    for (std::size_t i = 1; i <= text.size(); ++i) out.push_back(i);
    return out;
  }
  b.get()->first();
  for (std::int32_t at = b.get()->next(); at != icu::BreakIterator::DONE; at = b.get()->next()) {
    out.push_back(static_cast<std::size_t>(at));
  }
  if (out.back() != text.size()) out.push_back(text.size());
  return out;
}

std::size_t next_grapheme(std::string_view text, std::size_t at) {
  const auto bounds = grapheme_bounds(text);
  const auto it = std::upper_bound(bounds.begin(), bounds.end(), at);
  return it == bounds.end() ? text.size() : *it;
}

std::size_t previous_grapheme(std::string_view text, std::size_t at) {
  const auto bounds = grapheme_bounds(text);
  // Finds the last bound strictly before at: with bounds 0, 3, 4, both 3 and 2 lead to 0.
  const auto it = std::lower_bound(bounds.begin(), bounds.end(), at);
  return it == bounds.begin() ? 0 : *std::prev(it);
}

std::size_t next_word_start(std::string_view text, std::size_t at) {
  Breaks b(text, true);
  if (!b.get() || at >= text.size()) return text.size();
  icu::BreakIterator& it = *b.get();
  // In "ab, cd" from 0, the boundaries 2 and 3 begin a comma and a space and are passed over; 4 is
  // returned.
  for (std::int32_t pos = it.following(static_cast<std::int32_t>(at)); pos != icu::BreakIterator::DONE;
       pos = it.next()) {
    if (static_cast<std::size_t>(pos) >= text.size()) break;
    // The rule status belongs to the segment that ends at a boundary: look one segment ahead.
    const std::int32_t end = it.next();
    const bool word = end != icu::BreakIterator::DONE && starts_word(it);
    // Steps back to pos, or the loop's own next() would skip a boundary.
    it.previous();
    if (word) return static_cast<std::size_t>(pos);
  }
  return text.size();
}

std::size_t previous_word_start(std::string_view text, std::size_t at) {
  Breaks b(text, true);
  if (!b.get() || at == 0) return 0;
  icu::BreakIterator& it = *b.get();
  // Offset 0 ends the search and is returned whether or not a word begins there.
  for (std::int32_t pos = it.preceding(static_cast<std::int32_t>(std::min(at, text.size())));
       pos != icu::BreakIterator::DONE && pos > 0; pos = it.previous()) {
    const std::int32_t end = it.next();
    const bool word = end != icu::BreakIterator::DONE && starts_word(it);
    it.previous();
    if (word) return static_cast<std::size_t>(pos);
  }
  return 0;
}

std::pair<std::size_t, std::size_t> word_around(std::string_view text, std::size_t at) {
  Breaks b(text, true);
  if (!b.get() || text.empty()) return {0, 0};
  icu::BreakIterator& it = *b.get();
  // A position at or past the end takes the last segment: in "ab, cd" 6 gives 4 to 6. The segment
  // may also be spaces or punctuation.
  const std::int32_t probe = static_cast<std::int32_t>(std::min(at, text.size() - 1));
  std::int32_t end = it.following(probe);
  std::int32_t start = it.previous();
  if (end == icu::BreakIterator::DONE) end = static_cast<std::int32_t>(text.size());
  if (start == icu::BreakIterator::DONE) start = 0;
  return {static_cast<std::size_t>(start), static_cast<std::size_t>(end)};
}

}  // namespace winui
