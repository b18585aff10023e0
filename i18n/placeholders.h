#pragma once
// Filling `{name}` placeholders of translated templates, and the Unicode direction isolates that
// keep names, paths and numbers readable inside sentences of the other writing direction (UAX #9).
// Pure functions; any thread.

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace intl {

inline constexpr char32_t kLeftToRightIsolate = 0x2066;
inline constexpr char32_t kRightToLeftIsolate = 0x2067;
inline constexpr char32_t kFirstStrongIsolate = 0x2068;
inline constexpr char32_t kPopDirectionalIsolate = 0x2069;

using PlaceholderValues = std::vector<std::pair<std::string_view, std::string_view>>;

// Replaces every `{name}` with the value of the first pair named exactly so; unknown names and an
// unclosed `{` stay as written. Values are wrapped in direction isolates only when the sentence
// or a value holds right-to-left letters or direction controls; otherwise a value that the
// caller isolated itself comes out bare.
[[nodiscard]] std::string fill_placeholders(std::string_view template_text, const PlaceholderValues& values);

// `text` between `initiator` (U+2066..U+2068) and U+2069, with stray closers inside dropped and
// unclosed embeddings and isolates closed, so the wrapper always balances.
[[nodiscard]] std::string isolate(char32_t initiator, std::string_view text);
// Paths, addresses and numbers.
[[nodiscard]] std::string isolate_ltr(std::string_view text);
// File names and user texts.
[[nodiscard]] std::string isolate_first_strong(std::string_view text);

// `text` with each of `names` in it isolated left to right when it holds right-to-left letters:
// a name in Latin letters that begins with a digit or a dot ("7-Zip", ".part1.rar") would read
// "Zip-7" or "part1.rar." in a right-to-left line. Otherwise `text` as it is.
[[nodiscard]] std::string isolate_names(std::string_view text, std::initializer_list<std::string_view> names);

// `text` without its direction isolates (U+2066..U+2069), for readers that take text as plain
// characters: window managers' titles and screen readers, which would speak or show the controls.
[[nodiscard]] std::string without_isolates(std::string_view text);

// Whether the text begins with an isolate initiator whose matching U+2069 is its last character.
[[nodiscard]] bool is_wholly_isolated(std::string_view text);

}  // namespace intl
