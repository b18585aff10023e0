// Counts, sizes, speeds and durations in English style and in a translated language.
#include <gtest/gtest.h>

#include <cmath>

#include "testing/child_process.h"
#include "texts/tests/texts_env.h"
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

}  // namespace
