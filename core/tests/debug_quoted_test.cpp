// The quoted form of texts in messages and log lines: quotes and backslashes escaped, the named
// controls by their letters, other controls and DEL by their code, everything else as it is.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "core/debug_quoted.h"

namespace {

TEST(DebugQuoted, EscapesQuotesBackslashesAndControls) {
  const struct {
    std::string_view text, want;
  } cases[] = {
      {"", R"("")"},
      {"plain text", R"("plain text")"},
      {R"(say "hi")", R"("say \"hi\"")"},
      {R"(C:\dir)", R"("C:\\dir")"},
      {"a\nb\rc\td", R"("a\nb\rc\td")"},
      {std::string_view("\0\x01\x1b\x1f\x7f", 5), R"("\u{0}\u{1}\u{1b}\u{1f}\u{7f}")"},
      {"caf\xC3\xA9 \xE6\x97\xA5", "\"caf\xC3\xA9 \xE6\x97\xA5\""},
  };
  for (const auto& c : cases) EXPECT_EQ(debug_text::quoted(c.text), c.want) << c.want;
}

TEST(DebugQuoted, QuoteAndBackslashOnlyKeepsControls) {
  const struct {
    std::string_view text, want;
  } cases[] = {
      {"", R"("")"},
      {R"(say "hi" C:\dir)", R"("say \"hi\" C:\\dir")"},
      {std::string_view("a\nb\t\x01\x7f", 6), std::string_view("\"a\nb\t\x01\x7f\"", 8)},
  };
  for (const auto& c : cases)
    EXPECT_EQ(debug_text::quoted(c.text, debug_text::Escapes::quote_and_backslash), c.want) << c.want;
}

}  // namespace
