#pragma once
// Full Unicode lower- and upper-casing of UTF-8 text, language-neutral (the root locale), shared by
// names, list searches, rules, the sign-in store and the tools' format labels.

#include <string>
#include <string_view>

namespace utf8 {

// Malformed sequences become U+FFFD first (as utf8::lossy), so equal texts always fold alike.
[[nodiscard]] std::string to_lower(std::string_view text);
[[nodiscard]] std::string to_upper(std::string_view text);

}  // namespace utf8
