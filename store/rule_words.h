#pragma once
// The word patterns of feed download rules: alternatives separated by "|", each a list of words
// that must all occur in the text; a word may hold "*" (any run of characters) and "?" (one
// character).

#include <string_view>

namespace rss {

// `text` must already be lower case; the pattern is lower-cased here. An alternative without
// words never matches.
[[nodiscard]] bool rule_words_match(std::string_view pattern, std::string_view text);

}  // namespace rss
