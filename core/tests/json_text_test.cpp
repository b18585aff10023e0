#include "core/json_text.h"

#include "core/json_value.h"
#include "core/utf8.h"
#include "testing/text_case.h"

#include <gtest/gtest.h>

namespace {

TEST(JsonText, EscapesWhatJsonRequiresAndReadsBack) {
  const fixture::TextCase<> cases[] = {
      {"plain", "abc", R"("abc")"},
      {"quote and backslash", R"(a"b\c)", R"("a\"b\\c")"},
      {"short escapes", "\b\f\n\r\t", R"("\b\f\n\r\t")"},
      {"other control characters", std::string("\x01\x1f\0", 3), R"("\u0001\u001f\u0000")"},
      {"UTF-8 kept", "gr\xC3\xBC\xC3\x9F \xF0\x9F\x98\x80", "\"gr\xC3\xBC\xC3\x9F \xF0\x9F\x98\x80\""},
      {"malformed UTF-8 replaced", "a\xFF" "b\xC3", "\"a\xEF\xBF\xBD" "b\xEF\xBF\xBD\""},
      {"surrogate replaced", "\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string written = json::quoted(c.text);
    EXPECT_EQ(written, c.want);
    auto read = json::parse(written);
    ASSERT_TRUE(read.has_value()) << read.error().text();
    ASSERT_TRUE(read->as_string());
    if (utf8::valid(c.text)) {
      EXPECT_EQ(*read->as_string(), c.text);
    }
  }
}

// Plain bytes are passed eight at a time: a byte that needs a look of its own is met at every place
// of such a stretch, and the bytes beside the ones that do are kept.
TEST(JsonText, EscapesABytePlacedAnywhereInALongText) {
  const fixture::TextCase<> cases[] = {
      {"quote", "\"", R"(\")"},
      {"backslash", "\\", R"(\\)"},
      {"line feed", "\n", R"(\n)"},
      {"NUL", std::string(1, '\0'), R"(\u0000)"},
      {"unit separator", "\x1f", R"(\u001f)"},
      {"two-byte character", "\xC3\xBC", "\xC3\xBC"},
      {"four-byte character", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
      {"bad byte", "\xFF", "\xEF\xBF\xBD"},
      {"cut sequence", "\xE2\x82", "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"blank, the lowest plain byte", " ", " "},
      {"bytes beside the quote and backslash", "!#[]", "!#[]"},
      {"DEL", "\x7f", "\x7f"},
  };
  constexpr std::size_t kLength = 20;
  for (const auto& c : cases) {
    for (std::size_t at = 0; at <= kLength; ++at) {
      SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(at));
      const std::string before(at, 'a'), after(kLength - at, 'b');
      EXPECT_EQ(json::quoted(before + c.text + after), '"' + before + c.want + after + '"');
    }
  }
}

TEST(Utf8, ChecksRepairsAndCutsText) {
  EXPECT_TRUE(utf8::valid("a\xC3\xBC\xE2\x82\xAC\xF0\x9F\x98\x80"));
  for (const std::string bad : {"\xC0\xAF", "\xE0\x80\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xC3", "\x80"}) {
    EXPECT_FALSE(utf8::valid(bad)) << testing::PrintToString(bad);
    // Behind plain ASCII, at every place against the eight bytes passed at once, and cut short.
    for (std::size_t ascii = 1; ascii <= 17; ++ascii) {
      const std::string lead(ascii, 'a');
      EXPECT_FALSE(utf8::valid(lead + bad + "tail of text")) << ascii << " " << testing::PrintToString(bad);
      EXPECT_TRUE(utf8::valid(lead + "\xE2\x82\xAC" + lead + "\xF0\x9F\x98\x80")) << ascii;
    }
  }
  EXPECT_FALSE(utf8::valid(std::string(16, 'a') + "\xF0\x9F\x98")) << "cut at the end";
  EXPECT_EQ(utf8::lossy("a\xFF\x80\x80z"), "a\xEF\xBF\xBDz");
  EXPECT_EQ(utf8::prefix("\xC3\xBC\xC3\xBC\xC3\xBC", 2, 100), "\xC3\xBC\xC3\xBC");
  EXPECT_EQ(utf8::prefix("\xC3\xBC\xC3\xBC\xC3\xBC", 10, 3), "\xC3\xBC") << "never inside a character";
}

}  // namespace
