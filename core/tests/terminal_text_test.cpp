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

// A title or name with a direction control would show its end reversed ("x\u202egpj.exe" as
// "xexe.jpg"): each one is written as its code, the characters around them as they are.
TEST(TerminalText, DirectionControlsAreEscaped) {
  struct Case {
    std::string_view control, code;
  };
  for (const Case& c : {Case{"\u202a", "\\u202a"}, Case{"\u202b", "\\u202b"}, Case{"\u202c", "\\u202c"},
                        Case{"\u202d", "\\u202d"}, Case{"\u202e", "\\u202e"}, Case{"\u2066", "\\u2066"},
                        Case{"\u2067", "\\u2067"}, Case{"\u2068", "\\u2068"}, Case{"\u2069", "\\u2069"}}) {
    const std::string text = "photo_" + std::string(c.control) + "gpj.exe";
    EXPECT_EQ(terminal::escape_controls(text), "photo_" + std::string(c.code) + "gpj.exe") << c.code;
  }
  // Their neighbours are no direction controls and stay: an ellipsis, a narrow no-break space, the
  // paragraph separator, U+2065 and U+206A; so does a text cut short inside a character.
  for (const std::string_view kept : {"a\u2026b", "a\u202fb", "a\u2029b", "a\u2065b", "a\u206ab", "cut \xe2\x80"}) {
    EXPECT_EQ(terminal::escape_controls(kept), kept);
  }
}

}  // namespace
