// Counts, sizes, speeds and durations in English style and in a translated language; digits shown
// in the UI language and read back from any system.
#include <gtest/gtest.h>

#include <cmath>
#include <string_view>
#include <utility>
#include <vector>

#include "testing/child_process.h"
#include "texts/tests/texts_env.h"
#include "texts/language_digits.h"
#include "texts/number_texts.h"

namespace {

#define LRI "\xE2\x81\xA6"
#define PDI "\xE2\x81\xA9"

TEST(NumberTexts, EnglishStyle) {
  zdtest::use_language("en");
  using namespace i18n;
  const std::uint64_t kGB = 1073741824;
  EXPECT_EQ(format_size(0), "0 Bytes");
  EXPECT_EQ(format_size(1), "1 Bytes");
  EXPECT_EQ(format_size(1023), "1023 Bytes");
  EXPECT_EQ(format_size(1024), "1.00 KB");
  EXPECT_EQ(format_size(1048575), "1024.00 KB");
  EXPECT_EQ(format_size(1048576), "1.00 MB");
  EXPECT_EQ(format_size(kGB), "1.00 GB");
  EXPECT_EQ(format_size(5 * 1024 * kGB), "5120.00 GB");
  EXPECT_EQ(format_size_spaced(1536), "1.50  KB");
  EXPECT_EQ(format_size_precise(0), "0.000 KB");
  EXPECT_EQ(format_size_precise(1048576), "1.000 MB");
  EXPECT_EQ(format_size_precise(12945000), "12.345 MB");
  EXPECT_EQ(format_speed(1048575.0), "1023.999 KB/sec");
  EXPECT_EQ(format_speed(1048576.0), "1.000 MB/sec");
  EXPECT_EQ(format_speed(0.0), "0.000 KB/sec");
  EXPECT_EQ(format_speed(std::nan("")), "NaN KB/sec");
  EXPECT_EQ(format_duration(59.4), "59 sec");
  EXPECT_EQ(format_duration(59.5), "1 min 0 sec");
  EXPECT_EQ(format_duration(3599), "59 min 59 sec");
  EXPECT_EQ(format_duration(3600), "1 hour(s) 0 min");
  EXPECT_EQ(format_duration(3661), "1 hour(s) 1 min");
  EXPECT_EQ(format_duration(93780), "26 hour(s) 3 min");
  EXPECT_EQ(format_duration(-5), "0 sec");
  EXPECT_EQ(format_duration(std::nan("")), "0 sec");
  EXPECT_EQ(format_duration(1e30), "5124095576030431 hour(s) 0 min");
  EXPECT_EQ(format_percent(0.5, 1), "50.0%");
  EXPECT_EQ(format_percent(0.4567, 2), "45.67%");
  EXPECT_EQ(format_decimal(2.5, 0), "2");
  EXPECT_EQ(format_decimal(3.14159, 2), "3.14");
  EXPECT_EQ(format_integer(1234567), "1234567");
}

// What `printf` prints in the C locale: the reference for English-style rounding.
std::string c_printf(const char* format, double value) {
  char number[64];
  std::snprintf(number, sizeof number, "%a", value);  // exact, in hexadecimal
  return fixture::run_child_for_output({"/usr/bin/env", "-i", "LC_ALL=C", "PATH=/usr/bin:/bin", "printf", format, number})
      .output;
}

TEST(NumberTexts, EnglishRoundingAgreesWithCPrintf) {
  zdtest::use_language("en");
  const double values[] = {0.125, 0.375, 2.5, 3.5, 1.005, 2.675, 1e-7, 123456789.125, -0.5, -1.5, 0.045, 1e22};
  for (double v : values) {
    for (std::uint32_t digits : {0u, 1u, 2u, 3u}) {
      SCOPED_TRACE(std::to_string(v) + " " + std::to_string(digits));
      const std::string format = "%." + std::to_string(digits) + "f";
      EXPECT_EQ(i18n::format_decimal(v, digits), c_printf(format.c_str(), v));
    }
  }
}

TEST(NumberTexts, TranslatedStyle) {
  zdtest::use_language("de");
  using namespace i18n;
  EXPECT_EQ(format_integer(1234567), "1.234.567");
  EXPECT_EQ(format_decimal(2.5, 1), "2,5");
  EXPECT_EQ(format_percent(0.5, 2), "50,00\xC2\xA0%");
  EXPECT_EQ(format_size(1), "1 Byte");   // the translated singular
  EXPECT_EQ(format_size(1000), "1.000 Bytes");
  EXPECT_EQ(format_size(1536), "1,50 KB");
  EXPECT_EQ(format_size_spaced(1536), "1,50 KB");
  EXPECT_EQ(format_size(1048576), "1,00 MB");  // no unit row: the English template
  EXPECT_EQ(format_speed(2 * 1048576.0), "2,000 MB/s");
  EXPECT_EQ(format_duration(125), "2 Min. 5 Sek.");
  EXPECT_EQ(format_duration(7200), "2 Std. 0 Min.");
  zdtest::use_language("ru");
  EXPECT_EQ(format_size(1), "1 byte");  // no row: the English singular, never "Bytes"
  EXPECT_EQ(format_size(3), "3 bytes");
  EXPECT_EQ(format_size(3 * 1073741824ull), "3,00 ГБ");
  EXPECT_EQ(format_percent(0.5, 0), "50\xC2\xA0%");
  zdtest::use_language("en");  // the process's language for the tests after this one
}

// A number box shows the UI language's digits and reads back what a keyboard of either system
// types, or a paste that mixes them: each decimal digit of any script is the same ASCII digit, and
// nothing else changes.
TEST(NumberTexts, DigitsShowInTheLanguageAndReadBackFromAnySystem) {
  struct Case {
    const char* what;
    const char* typed;
    const char* read;
  };
  const Case cases[] = {
      {"ASCII", "1234", "1234"},
      {"Arabic-Indic", "\u0661\u0662\u0663\u0664", "1234"},
      {"Eastern Arabic-Indic (Persian)", "\u06F1\u06F2\u06F3\u06F4", "1234"},
      {"a pasted mix", "1\u0662\u06F33", "1233"},
      {"Devanagari", "\u0966\u096F", "09"},
      {"full width", "\uFF14\uFF12", "42"},
      {"letters and separators kept", "\u0661a\u066B\u0662 %", "1a\u066B2 %"},
      {"a superscript is no decimal digit", "\u00B2\u0663", "\u00B23"},
      {"invalid UTF-8 kept", "\xFF\u0661\xC3", "\xFF" "1\xC3"},
      {"empty", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(i18n::ascii_digits(c.typed), c.read);
  }
  struct Shown {
    const char* language;
    const char* digits;  // 0123456789 as the language writes them
  };
  const Shown languages[] = {
      {"ar", "\u0660\u0661\u0662\u0663\u0664\u0665\u0666\u0667\u0668\u0669"},
      {"en", "0123456789"},
      {"ja", "0123456789"},
  };
  for (const Shown& l : languages) {
    SCOPED_TRACE(l.language);
    zdtest::use_language(l.language);
    EXPECT_EQ(i18n::in_language_digits("0123456789"), l.digits);
    EXPECT_EQ(i18n::ascii_digits(i18n::in_language_digits("65535")), "65535");
    EXPECT_EQ(i18n::in_language_digits("12:05 x"), i18n::in_language_digits("12") + ":" + i18n::in_language_digits("05") + " x");
  }
  zdtest::use_language("en");
}

// A decimal number box ("2.00") shows the language's digits and mark, as the window's other
// decimals are written, and reads back the mark and digits as typed in the language or in ASCII.
TEST(NumberTexts, DecimalsShowTheLanguagesMarkAndReadBackAsAPoint) {
  struct Case {
    const char* language;
    const char* shown;                    // "2.00" as the box shows it
    std::vector<std::pair<const char*, const char*>> read;  // typed, read back
  };
  const Case cases[] = {
      {"en", "2.00", {{"2.00", "2.00"}, {"1,5", "1,5"}}},
      {"de", "2,00", {{"2,00", "2.00"}, {"1.5", "1.5"}}},
      {"ru", "2,00", {{"57,22", "57.22"}}},
      {"ja", "2.00", {{"1.5", "1.5"}}},
      {"ar", "\u0662\u066B\u0660\u0660", {{"\u0661\u066B\u0665", "1.5"}, {"1.5", "1.5"}, {"\u0661,\u0665", "1,5"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    zdtest::use_language(c.language);
    EXPECT_EQ(i18n::in_language_decimal("2.00"), c.shown);
    EXPECT_EQ(i18n::in_language_decimal("2,00"), c.language == std::string_view("en") ? "2,00" : c.shown);
    EXPECT_EQ(i18n::ascii_decimal(c.shown), "2.00");
    for (const auto& [typed, read] : c.read) EXPECT_EQ(i18n::ascii_decimal(typed), read) << typed;
  }
  zdtest::use_language("en");
}

}  // namespace
