#pragma once
// Language tags and the writing systems they imply: splitting a POSIX locale name or BCP 47 tag
// into language, script and region, the script a region implies for a language, and whether a
// language is written right to left. Pure functions; any thread.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace intl {

struct TagParts {
  std::string language;               // lower case, may be empty
  std::optional<std::string> script;  // 4 lower-case letters
  std::optional<std::string> region;  // 2 lower-case letters or 3 digits
  bool operator==(const TagParts&) const = default;
};

// Fixed codes; the tables of this module refer to them.
enum class WritingScript : std::uint8_t {
  arabic = 0, armenian, bengali, cyrillic, devanagari, ethiopic, georgian, greek, gujarati, gurmukhi,
  hangul, han, hebrew, hiragana, katakana, khmer, kannada, lao, latin, malayalam, mongolian, myanmar,
  oriya, sinhala, syriac, tamil, telugu, thaana, thai, tibetan,
};

// "sr_RS.UTF-8@latin" gives sr, latn, rs; the script comes from a 4-letter subtag before the
// region or from a final @latin / @cyrillic modifier.
[[nodiscard]] TagParts split_locale_tag(std::string_view name);

// The script a 2-letter region implies for a language when it differs from the language's usual
// one ("zh", "tw" gives "hant"); both arguments in lower case.
[[nodiscard]] std::optional<std::string_view> default_script_for_region(std::string_view language,
                                                                      std::string_view region);

// The writing systems of a script tag ("jpan" gives Han, Hiragana, Katakana); nullopt if unknown.
[[nodiscard]] std::optional<std::vector<WritingScript>> script_codes(std::string_view script);

// The writing systems of a tag: its known script, else the script its region implies, else the
// language's usual one (Latin when unknown). Never empty.
[[nodiscard]] std::vector<WritingScript> writing_scripts_of_tag(std::string_view tag);

// Arabic, Hebrew, Syriac and Thaana.
[[nodiscard]] bool is_right_to_left(WritingScript script);

}  // namespace intl
