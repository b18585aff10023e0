#pragma once
// A node's text as assistive tools read it: offsets count characters (code points), not bytes, and
// the text is cut into characters, words, sentences and lines by ICU's rules. Pure; any thread.
#include <string>
#include <string_view>

namespace a11y {

// Characters in `text`.
[[nodiscard]] int character_count(std::string_view text);

// The characters [start, end) of `text`; an `end` of -1 (or past the end) means the end. Empty
// for a range outside the text.
[[nodiscard]] std::string character_range(std::string_view text, int start, int end);

enum class TextUnit { character, word, sentence, line, paragraph };

struct UnitRange {  // character offsets, [start, end)
  int start = 0, end = 0;
  bool operator==(const UnitRange&) const = default;
};
// The unit of `text` that holds the character at `offset`: a word with the spaces that follow it,
// a sentence, a line with its line break (lines and paragraphs end at line breaks). An offset at
// the end of the text gives the last unit; an empty text gives {0, 0}.
[[nodiscard]] UnitRange unit_at(std::string_view text, int offset, TextUnit unit);

// `text` with the characters [start, end) taken out, or `insert` put in at `start`.
[[nodiscard]] std::string remove_characters(std::string_view text, int start, int end);
[[nodiscard]] std::string insert_characters(std::string_view text, int start, std::string_view insert);

}  // namespace a11y
