/*
 * Checks how locale names in POSIX and BCP 47 spelling become a language tag plus optional decimal
 * and group separators. A table drives the parser, a second test asks only whether a name means
 * the C locale, and the last one formats a number, so that the parsed result shows in text.
 */
#include "i18n/locale_names.h"

#include <gtest/gtest.h>

namespace {

TEST(ParseLocaleName, Table) {
  const std::optional<std::string> none;
  // An absent separator differs from an empty one: "C" sets "." and no grouping, while "en" and
  // the empty name leave both to the locale. A numbering system needs three to eight characters,
  // so "arab" is kept and "ab" and "abcdefghi" are dropped.
  const std::tuple<const char*, intl::LocaleInfo> cases[] = {
      {"de_AT.UTF-8@euro", {"de-AT", none, none}},
      {"uz_UZ@cyrillic", {"uz-Cyrl-UZ", none, none}},
      {"en", {"en-US", none, none}},
      {"EN", {"en-US", none, none}},
      {"ar-EG-u-nu-latn", {"ar-EG-u-nu-latn", none, none}},
      {"ar_EG@numbers=latn", {"ar-EG-u-nu-latn", none, none}},
      {"de-u-rg-chzzzz", {"de-CH", none, none}},
      {"C.UTF-8", {"en-US", ".", ""}},
      {"posix", {"en-US", ".", ""}},
      {"c.utf8", {"en-US", ".", ""}},
      {"  C  ", {"en-US", ".", ""}},
      {"", {"en-US", none, none}},
      {"sr-Latn-RS", {"sr-Latn-RS", none, none}},
      {"zh-Hant-TW", {"zh-Hant-TW", none, none}},
      {"az-Latn-Cyrl", {"az-Latn", none, none}},
      {"en-US-Latn", {"en-US", none, none}},
      {"de-CH-1996", {"de-CH", none, none}},
      {"pt_br.utf8", {"pt-BR", none, none}},
      {"engl-US", {"en-US", none, none}},
      {"e1", {"en-US", none, none}},
      {"de@numbers=arab", {"de-u-nu-arab", none, none}},
      {"de@numbers=ab", {"de", none, none}},
      {"de@numbers=abcdefghi", {"de", none, none}},
      {"ja-u-ca-nu-arab", {"ja-u-nu-arab", none, none}},
      {"de-x-private", {"de", none, none}},
      {"es-419", {"es-419", none, none}},
      {"sr_RS@latin", {"sr-Latn-RS", none, none}},
  };
  for (const auto& [name, want] : cases) {
    SCOPED_TRACE(name);
    EXPECT_EQ(intl::parse_locale_name(name), want);
  }
}

TEST(ParseLocaleName, PosixNames) {
  EXPECT_TRUE(intl::is_posix_locale_name("C"));
  EXPECT_TRUE(intl::is_posix_locale_name("POSIX.utf8@x"));
  EXPECT_FALSE(intl::is_posix_locale_name(""));
  EXPECT_FALSE(intl::is_posix_locale_name("CC"));
}

TEST(NumberFormatForTag, UsesTheParsedTag) {
  EXPECT_EQ(intl::format_float(intl::number_format_for_tag("de_DE.UTF-8"), 1234.5, 1), "1.234,5");
  // The tag is en-US, yet no comma appears, because the C name also carries an empty group
  // separator.
  EXPECT_EQ(intl::format_float(intl::number_format_for_tag("C"), 1234.5, 1), "1234.5");
}

}  // namespace
