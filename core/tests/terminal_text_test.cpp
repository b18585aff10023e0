#include "core/terminal_text.h"

#include <gtest/gtest.h>

namespace {

TEST(TerminalText, ControlCharactersAreEscaped) {
  struct Case {
    std::string_view text, want;
  };
  for (const Case& c : {Case{"plain name.iso", "plain name.iso"},
                        Case{"\x1b]0;owned\x07" "evil\x1b[2J", "\\x1b]0;owned\\x07evil\\x1b[2J"},
                        Case{"two\nlines\r\tand\x7f", "two\\x0alines\\x0d\\x09and\\x7f"},
                        Case{std::string_view("nul\0byte", 8), "nul\\x00byte"},
                        Case{"c1 \xc2\x9b""31m", "c1 \\u009b31m"},
                        Case{"Gr\xc3\xbc\xc3\x9f" "e \xe6\x97\xa5\xe6\x9c\xac \xc2\xa0", "Gr\xc3\xbc\xc3\x9f" "e \xe6\x97\xa5\xe6\x9c\xac \xc2\xa0"}}) {
    EXPECT_EQ(terminal::escape_controls(c.text), c.want) << c.want;
  }
}

}  // namespace
