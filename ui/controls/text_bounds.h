#pragma once
// Where a caret may stand in a text and where word moves stop, by ICU's character (extended
// grapheme cluster) and word break rules. Offsets are bytes into the UTF-8 text. Pure; any thread.
#include <cstddef>
#include <string_view>
#include <utility>
#include <vector>

namespace winui {

// Every caret position of the text in order: 0, each grapheme boundary, text.size(). An empty
// text gives {0}.
[[nodiscard]] std::vector<std::size_t> grapheme_bounds(std::string_view text);
// The caret position after / before `at` (held at the ends); `at` need not be a boundary.
[[nodiscard]] std::size_t next_grapheme(std::string_view text, std::size_t at);
[[nodiscard]] std::size_t previous_grapheme(std::string_view text, std::size_t at);
// The start of the next word after `at` (the end when there is none), and the start of the word
// at or before `at` (0 when there is none): the stops of Ctrl+Right and Ctrl+Left.
[[nodiscard]] std::size_t next_word_start(std::string_view text, std::size_t at);
[[nodiscard]] std::size_t previous_word_start(std::string_view text, std::size_t at);
// The word (or the run of spaces or punctuation) around `at`: what a double click selects.
[[nodiscard]] std::pair<std::size_t, std::size_t> word_around(std::string_view text, std::size_t at);

}  // namespace winui
