/*
 * Tests a text against alternatives split at bars, stopping at the first whose words all occur.
 * Plain words are searched as bytes; words with wildcards are compared by code point, so a
 * question mark stands for one whole character. The text is converted once and shared by all
 * words.
 */
#include "store/rule_words.h"

#include <unicode/utf8.h>

#include <cstdint>
#include <string>

#include "core/lower_case.h"
#include "store/internal/unicode.h"

namespace rss {
namespace {

// U8_NEXT moves i past each sequence and gives a negative value for malformed bytes, which become
// U+FFFD.
std::u32string code_points(std::string_view text) {
  std::u32string out;
  const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto length = static_cast<std::int32_t>(text.size());
  std::int32_t i = 0;
  while (i < length) {
    UChar32 c = 0;
    U8_NEXT(s, i, length, c);
    out += c < 0 ? U'\uFFFD' : static_cast<char32_t>(c);
  }
  return out;
}

// Whole-text wildcard match, backtracking only to the latest star.
bool wildcard(std::u32string_view pattern, std::u32string_view text) {
  std::size_t p = 0, t = 0, star = std::u32string_view::npos, resume = 0;
  while (t < text.size()) {
    if (p < pattern.size() && (pattern[p] == U'?' || (pattern[p] != U'*' && pattern[p] == text[t]))) {
      ++p;
      ++t;
    } else if (p < pattern.size() && pattern[p] == U'*') {
      star = p++;
      resume = t;
    } else if (star != std::u32string_view::npos) {
      // On a mismatch the latest star swallows one more character and matching resumes after it.
      // For *ab* on aab, the second a fails against b, so the search restarts at index 1 and
      // succeeds.
      p = star + 1;
      t = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == U'*') ++p;
  return p == pattern.size();
}

bool word_matches(const std::string& word, std::string_view text, const std::u32string& text_points) {
  if (word.find_first_of("*?") == std::string::npos) return text.find(word) != std::string_view::npos;
  // Matching a stretch that starts anywhere and need not reach the end.
  return wildcard(U"*" + code_points(word) + U"*", text_points);
}

}  // namespace

bool rule_words_match(std::string_view pattern, std::string_view text) {
  const std::string lower = utf8::to_lower(pattern);
  const std::u32string text_points = code_points(text);
  std::size_t start = 0;
  for (;;) {
    const std::size_t bar = lower.find('|', start);
    const std::string_view alternative =
        std::string_view(lower).substr(start, bar == std::string::npos ? std::string::npos : bar - start);
    const auto words = store::detail::split_words(alternative);
    // Without this test an empty alternative, as in "a||b", would match everything, since all
    // starts out true.
    if (!words.empty()) {
      bool all = true;
      for (const std::string& word : words) all = all && word_matches(word, text, text_points);
      if (all) return true;
    }
    if (bar == std::string::npos) return false;
    start = bar + 1;
  }
}

}  // namespace rss
