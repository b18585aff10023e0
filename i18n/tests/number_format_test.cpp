/*
 * Checks number formatting from a locale and optional user separators through to the finished
 * UTF-8 text. Exact decimals go in through DecimalValue, doubles are first rounded to a fixed
 * number of fraction digits, and percentages add affixes that depend on language and digits. The
 * last tests cover a format without locale data and the decimal parser on which the others rely.
 */
#include "i18n/number_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <tuple>

#include "i18n/locale_names.h"

namespace {

// These are string literals, joined to their neighbours by the compiler. A hex escape runs on
// through any hex digits after it, so the literal has to end before a digit such as the "234" in
// the Swiss case.
#define NBSP "\xC2\xA0"
#define LRM "\xE2\x80\x8E"
#define ALM "\xD8\x9C"
#define ARABIC_PERCENT "\xD9\xAA"

using intl::LocaleInfo;
using intl::number_format_for_locale;

// The parse result is dereferenced unchecked, so the text must be a valid decimal such as "-3";
// "1." or ".5" would not do.
std::string fixed(const intl::NumberFormat& f, std::string_view text) {
  return intl::format_fixed(f, *intl::DecimalValue::parse(text));
}

TEST(NumberFormat, LocaleSeparatorsAndUserSettings) {
  struct Case {
    const char* name;
    LocaleInfo info;
    std::string want;  // -1234567.5
  };
  // A user's decimal comma collides with the English group comma, so grouping turns to "."; when
  // the user sets both to a comma, grouping is dropped instead. An empty group string switches
  // grouping off, whereas an absent one keeps the locale's.
  const Case cases[] = {
      {"German", {"de-DE", {}, {}}, "-1.234.567,5"},
      {"English", {"en-US", {}, {}}, "-1,234,567.5"},
      {"decimal comma swaps the separators", {"en-US", ",", {}}, "-1.234.567,5"},
      {"both comma: grouping dropped", {"en-US", ",", ","}, "-1234567,5"},
      {"empty group: no grouping", {"en-US", {}, ""}, "-1234567.5"},
      {"settings equal to the locale's: no change", {"de-DE", ",", "."}, "-1.234.567,5"},
      {"no-break space grouping", {"de-DE", {}, NBSP}, "-1" NBSP "234" NBSP "567,5"},
      {"Swiss German", {"DE-ch", {}, {}}, "-1\xE2\x80\x99" "234\xE2\x80\x99" "567.5"},
      {"Arabic-Indic digits ignore the settings", {"ar-EG", ",", "."},
       ALM "-\xD9\xA1\xD9\xAC\xD9\xA2\xD9\xA3\xD9\xA4\xD9\xAC\xD9\xA5\xD9\xA6\xD9\xA7\xD9\xAB\xD9\xA5"},
      {"Arabic with Latin digits", {"ar-EG-u-nu-latn", {}, {}}, LRM "-1,234,567.5"},
      {"unparseable tag: root locale", {"!!", {}, {}}, "-1,234,567.5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(fixed(number_format_for_locale(c.info), "-1234567.5"), c.want);
  }
}

TEST(NumberFormat, PartsAndMinimumGrouping) {
  const auto es = number_format_for_locale({"es", {}, {}});
  EXPECT_EQ(fixed(es, "1234"), "1234");  // Spanish groups from five digits on
  EXPECT_EQ(fixed(es, "12345"), "12.345");
  // The trailing zero of "-1234.50" counts as a digit and is kept. The sign is held apart from the
  // body, which starts at the first digit here.
  const auto parts = intl::format_parts(number_format_for_locale({"de", {}, {}}), *intl::DecimalValue::parse("-1234.50"));
  EXPECT_EQ(parts.sign, "-");
  EXPECT_EQ(parts.body, "1.234,50");
  EXPECT_EQ(parts.integer_text, "1.234");
  EXPECT_EQ(parts.group_text, ".");
  EXPECT_EQ(parts.decimal_text, ",");
}

TEST(NumberFormat, RoundingFromDoubles) {
  const auto en = number_format_for_locale({"en-US", {}, {}});
  // 2.5, 3.5 and 0.125 are exact in binary, so they are true ties and go to the even digit: 2, 4
  // and 0.12. Twenty digits of 0.1 show the value the double really holds. A result that rounds to
  // zero loses its minus sign.
  const std::tuple<double, std::uint32_t, std::string> cases[] = {
      {2.5, 0, "2"},        {3.5, 0, "4"},     {0.125, 2, "0.12"}, {1.5, 2, "1.50"},
      {-0.004, 2, "0.00"},  {-0.0, 1, "0.0"},  {1e21, 0, "1,000,000,000,000,000,000,000"},
      {0.1, 20, "0.10000000000000000555"},
  };
  for (const auto& [x, digits, want] : cases) {
    SCOPED_TRACE(want);
    EXPECT_EQ(intl::format_float(en, x, digits), want);
  }
  EXPECT_EQ(intl::format_float(en, std::nan(""), 2), "NaN");
  EXPECT_EQ(intl::format_float(en, -std::numeric_limits<double>::infinity(), 2), "-\xE2\x88\x9E");
  EXPECT_EQ(intl::format_float(en, std::numeric_limits<double>::infinity(), 2), "\xE2\x88\x9E");
  // The digits and the scale are stored apart: "1500" with scale 3 means 1500 / 1000, which is
  // 1.5.
  EXPECT_EQ(intl::fixed_from_float(1.5, 3), (intl::DecimalValue{false, "1500", 3}));
}

TEST(NumberFormat, Percentages) {
  // The value is a fraction, so 0.5 gives 50 and -0.125 gives 12.5 after the minus sign. Turkish
  // puts that sign before a leading percent sign, and Arabic adds direction marks that differ
  // between Latin and Arabic-Indic digits.
  const std::tuple<const char*, double, std::uint32_t, std::string> cases[] = {
      {"en", 0.5, 1, "50.0%"},
      {"de", 0.5, 0, "50" NBSP "%"},
      {"de-CH", 0.5, 0, "50%"},
      {"tr", -0.125, 1, "-%12,5"},
      {"eu", 0.5, 0, "%" NBSP "50"},
      {"ar-u-nu-latn", 0.5, 0, "50" LRM "%" LRM},
      {"ar-EG-u-nu-latn", -0.5, 0, LRM "-50" LRM "%" LRM},
      {"ar-EG", 0.5, 0, "\xD9\xA5\xD9\xA0" ARABIC_PERCENT ALM},
      {"ar", 0.5, 0, "\xD9\xA5\xD9\xA0" ARABIC_PERCENT ALM},
      {"ar-EG-u-nu-latn", 0.5, 0, "50" LRM "%" LRM},
      {"sr-Latn-RS", 0.5, 0, "50%"},
      {"fa", 0.5, 0, "\xDB\xB5\xDB\xB0" ARABIC_PERCENT},
  };
  for (const auto& [tag, x, digits, want] : cases) {
    SCOPED_TRACE(tag);
    EXPECT_EQ(intl::format_float_percent(intl::number_format_for_tag(tag), x, digits), want);
  }
  EXPECT_EQ(intl::format_float_percent(intl::number_format_for_tag("de"), std::nan(""), 2), "NaN" NBSP "%");
}

TEST(NumberFormat, PercentAffixTable) {
  // For Arabic the flag selects the suffix: true gives the Latin percent sign between marks, false
  // the Arabic one. The unfinished "-u-nu" extension does not disturb the lookup.
  EXPECT_EQ(intl::percent_affixes_for("ar-EG-u-nu", true).suffix, LRM "%" LRM);
  EXPECT_EQ(intl::percent_affixes_for("ar-EG", false).suffix, ARABIC_PERCENT ALM);
  EXPECT_EQ(intl::percent_affixes_for("sr", true).suffix, "%");
  EXPECT_EQ(intl::percent_affixes_for("ku", true).prefix, "%");
}

TEST(NumberFormat, PlainWithoutLocaleData) {
  // A default-constructed format has no formatter and falls back to plain digits with a point and
  // no grouping; percentages still multiply by 100 and append "%".
  const intl::NumberFormat plain;
  EXPECT_FALSE(plain.has_formatter());
  EXPECT_EQ(fixed(plain, "1234567.5"), "1234567.5");
  EXPECT_EQ(fixed(plain, "-3"), "-3");
  EXPECT_EQ(intl::format_float_percent(plain, 0.5, 1), "50.0%");
}

TEST(DecimalValue, Parse) {
  // Leading zeros go but trailing ones stay, as they set the scale: "007.50" becomes 750 with
  // scale 2. A point needs digits on both sides, and exponents are refused.
  EXPECT_EQ(intl::DecimalValue::parse("007.50"), (intl::DecimalValue{false, "750", 2}));
  EXPECT_EQ(intl::DecimalValue::parse("-0.5")->plain_text(), "-0.5");
  EXPECT_EQ(intl::DecimalValue::parse("1."), std::nullopt);
  EXPECT_EQ(intl::DecimalValue::parse(".5"), std::nullopt);
  EXPECT_EQ(intl::DecimalValue::parse("1e5"), std::nullopt);
  // This is the largest 64-bit unsigned value, which a detour through a signed integer or a double
  // would change.
  EXPECT_EQ(intl::DecimalValue::from_integer(18446744073709551615u).plain_text(), "18446744073709551615");
}

}  // namespace
