#include "engine/sites/html.h"

#include <gtest/gtest.h>

namespace {

std::vector<html::Tag> all_tags(std::string_view page, std::string_view name) {
  auto scan = html::tag_scanner(page, name);
  std::vector<html::Tag> out;
  while (auto t = scan.next()) out.push_back(*t);
  return out;
}

TEST(TagScanner, FindsStartTagsOfOneName) {
  const std::string unclosed = "<p>x</p><form action=/a";
  const std::tuple<const char*, std::string, std::string, std::vector<html::Tag>> cases[] = {
      {"any letter case, own case kept", "<META name=x><p><meta/>", "meta", {{0, "<META name=x>"}, {16, "<meta/>"}}},
      {"a longer name is skipped", "<metadata><meta>", "meta", {{10, "<meta>"}}},
      {"at the very end", "text<meta", "meta", {{4, "<meta"}}},
      {"without '>' the rest of the page", "<meta name=a <p>", "meta", {{0, "<meta name=a <p>"}}},
      {"upper and lower form tags", "<FORM id=a></FORM><form id=b>", "form", {{0, "<FORM id=a>"}, {18, "<form id=b>"}}},
      {"format is not form", "<format><form>", "form", {{8, "<form>"}}},
      {"self-closing and direct '>'", "<form/><form>", "form", {{0, "<form/>"}, {7, "<form>"}}},
      {"unclosed form at the end", unclosed, "form", {{8, "<form action=/a"}}},
      {"vertical tab does not end the name", "<meta\v><meta\tx>", "meta", {{7, "<meta\tx>"}}},
      {"non-ASCII after the name", "<form\xc3\xa9><form\n>", "form", {{8, "<form\n>"}}},
      {"inside comments and scripts too", "<!-- <meta a> --><script>'<meta b>'</script>", "meta",
       {{5, "<meta a>"}, {26, "<meta b>"}}},
      {"tag name in any case", "<Meta>", "MeTa", {{0, "<Meta>"}}},
      {"a '>' in a quoted value ends the tag", "<meta content=\"a>b\">", "meta", {{0, "<meta content=\"a>"}}},
      {"nothing", "<p>plain</p>", "meta", {}},
  };
  for (const auto& [name, page, tag, want] : cases) {
    SCOPED_TRACE(name);
    EXPECT_EQ(all_tags(page, tag), want);
  }
}

TEST(TagScanner, StaysAtTheEnd) {
  const std::string page = "<form>";
  auto scan = html::tag_scanner(page, "form");
  EXPECT_TRUE(scan.next().has_value());
  EXPECT_FALSE(scan.next().has_value());
  EXPECT_FALSE(scan.next().has_value());
}

TEST(TagAttribute, ReadsRawValues) {
  const std::tuple<const char*, const char*, const char*, std::optional<std::string>> cases[] = {
      {"unquoted, name in other case", "<a HREF=/x/y>", "href", "/x/y"},
      {"apostrophes hold spaces and quotes", "<a title='say \"hi\" now'>", "title", "say \"hi\" now"},
      {"double quotes", "<input value=\"a b\">", "value", "a b"},
      {"no '=' gives an empty value", "<input disabled>", "disabled", ""},
      {"absent", "<input disabled>", "value", std::nullopt},
      {"unclosed quote runs to the end", "<a href=\"/x>", "href", "/x>"},
      {"references stay", "<a href=\"?a=1&amp;b=2\">", "href", "?a=1&amp;b=2"},
      {"first of duplicates", "<a id=1 id=2>", "id", "1"},
      {"spaces around '='", "<a id = 'x' >", "id", "x"},
      {"'=' with nothing after", "<a id=>", "id", ""},
      {"stray '=' is skipped", "<a = id=5>", "id", "5"},
      {"slashes between attributes", "<input/type=hidden/>", "type", "hidden/"},
      {"value ends at white space", "<a id=x y=z>", "y", "z"},
      {"no-break space ends the name", "<a\xc2\xa0id=1>", "id", "1"},
      {"name only", "<a>", "a", std::nullopt},
      {"empty tag", "", "id", std::nullopt},
  };
  for (const auto& [name, tag, attr, want] : cases) {
    SCOPED_TRACE(name);
    EXPECT_EQ(html::tag_attribute(tag, attr), want);
  }
}

TEST(DecodeEntities, Cases) {
  const std::pair<const char*, std::string> cases[] = {
      {"&lt;b&gt;", "<b>"},
      {"&#65;&#x42;&#X43;", "ABC"},
      {"&#+65;", "A"},
      {"&#x+41;", "A"},
      {"&#-65;", "&#-65;"},
      {"&copy;", "&copy;"},
      {"&AMP;", "&AMP;"},
      {"&&amp;", "&&"},
      {"&quot;&apos;&nbsp;", "\"'\xc2\xa0"},
      {"&#xD800;", "&#xD800;"},
      {"&#x110000;", "&#x110000;"},
      {"&#x10FFFF;", "\xf4\x8f\xbf\xbf"},
      {"&#0;", std::string("\0", 1)},
      {"&;", "&;"},
      {"&#;", "&#;"},
      {"&#x;", "&#x;"},
      {"&#0000000065;", "&#0000000065;"},  // 11 bytes before ';'
      {"&#000000065;", "A"},                // 10 bytes
      {"a & b", "a & b"},
      {"tail &amp", "tail &amp"},
  };
  for (const auto& [in, out] : cases) {
    SCOPED_TRACE(in);
    EXPECT_EQ(html::decode_entities(in), out);
  }
}

TEST(ElementTextByClass, Cases) {
  const std::tuple<const char*, const char*, const char*, std::optional<std::string>> cases[] = {
      {"markup removed, nbsp is space", "<div><p class=\"x uc-error-caption\">Too <b>many</b>&nbsp;users</p></div>",
       "uc-error-caption", "Too many users"},
      {"class case counts", "<p class=\"UC-ERROR-CAPTION\">x</p>", "uc-error-caption", std::nullopt},
      {"only markup", "<p class=c><b></b></p><p class=c>later</p>", "c", std::nullopt},
      {"first closing tag of the name ends it", "<p class=c>a</pre>b</p>", "c", "a"},
      {"no closing tag: to the end", "<span class='c'>  one\n two ", "c", "one two"},
      {"first matching element", "<i class=c>first</i><i class=c>second</i>", "c", "first"},
      {"skips other classes", "<p class=a>no</p><p class=\"b\tc\">yes</p>", "c", "yes"},
      {"closing tag in other case", "<P class=c>x</P>", "c", "x"},
      {"references decoded after markup", "<p class=c>&lt;b&gt;</p>", "c", "<b>"},
      {"missing", "<p>x</p>", "c", std::nullopt},
  };
  for (const auto& [name, page, cls, want] : cases) {
    SCOPED_TRACE(name);
    EXPECT_EQ(html::element_text_by_class(page, cls), want);
  }
}

}  // namespace
