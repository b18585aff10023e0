#pragma once
// UTF-8 text helpers for names, pages and checksums: decoding with the replacement character,
// UTF-16 lengths (the unit of the Windows path limit), and Unicode white space. Whether a text is
// UTF-8 at all is core's utf8::valid.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace unicode {

inline constexpr char32_t kReplacement = U'\uFFFD';

struct Decoded {
  char32_t cp = kReplacement;
  std::size_t length = 1;  // bytes taken; an invalid sequence takes its longest valid prefix (at least 1)
  bool valid = false;
};

// The character that starts at byte `i` of `s` (i < s.size()).
[[nodiscard]] Decoded decode_at(std::string_view s, std::size_t i);
// Every invalid sequence becomes one U+FFFD.
[[nodiscard]] std::string lossy(std::string_view s);
[[nodiscard]] std::u32string decode_lossy(std::string_view s);
void append_utf8(std::string& out, char32_t cp);
[[nodiscard]] std::string encode(std::u32string_view s);
[[nodiscard]] std::size_t utf8_length(char32_t cp);

[[nodiscard]] constexpr std::size_t utf16_units(char32_t cp) { return cp > 0xFFFF ? 2 : 1; }
[[nodiscard]] std::size_t utf16_length(std::u32string_view s);
// Invalid sequences count as U+FFFD.
[[nodiscard]] std::size_t utf16_length(std::string_view utf8);

// The Unicode White_Space property.
[[nodiscard]] bool is_white_space(char32_t cp);
// Unicode white space removed from both ends; invalid bytes are never white space.
[[nodiscard]] std::string_view trim(std::string_view s);
[[nodiscard]] std::string_view trim_end(std::string_view s);
[[nodiscard]] std::string_view trim_start(std::string_view s);
[[nodiscard]] std::u32string_view trim(std::u32string_view s);

}  // namespace unicode
