// The "Once at" field's date in each language: the language's full date in the regional order
// where a country of the language writes it so (English day or month first, German with the day's
// point), and the language's own full date where none does: year first (Japanese, Chinese), with
// the month named in the form a date takes (Russian, Ukrainian, Polish: "31 декабря", not
// "31 Декабрь").
#include <gtest/gtest.h>
#include <unicode/datefmt.h>
#include <unicode/gregocal.h>
#include <unicode/timezone.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>

#include "texts/regional.h"
#include "texts/ui_language.h"
#include "windows/scheduler/once_date_field.h"

namespace {

// The language's full date of 31 December 2026, as ICU writes it.
std::string full_date(const char* tag) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Locale locale = icu::Locale::forLanguageTag(tag, status);
  std::unique_ptr<icu::DateFormat> format(icu::DateFormat::createDateInstance(icu::DateFormat::kFull, locale));
  format->adoptTimeZone(icu::TimeZone::createTimeZone("Etc/UTC"));
  icu::GregorianCalendar calendar(icu::TimeZone::createTimeZone("Etc/UTC"), status);
  calendar.clear();
  calendar.set(2026, 11, 31, 12, 0, 0);
  icu::UnicodeString text;
  format->format(calendar.getTime(status), text);
  std::string out;
  return text.toUTF8String(out);
}

std::string without_spaces(std::string text) {
  std::erase(text, ' ');
  return text;
}

TEST(WrittenDate, EachLanguageWritesTheFieldsDateAsItWritesADate) {
  struct Case {
    const char* language;
    settings::DateOrder order;
    std::string want;      // empty: ICU's full date of the language
    bool spaced = true;    // false: the field's segments stand apart where the language writes none
  };
  const Case cases[] = {
      {"en", settings::DateOrder::mdy, "Thursday, December 31, 2026"},
      {"en", settings::DateOrder::dmy, "Thursday, 31 December 2026"},
      {"de", settings::DateOrder::dmy, "Donnerstag, 31. Dezember 2026"},
      {"fr", settings::DateOrder::dmy, "jeudi 31 décembre 2026"},
      // No German writes the month first: the language's own order.
      {"de", settings::DateOrder::mdy, "Donnerstag, 31. Dezember 2026"},
      // The language's own order and month forms, whatever the regional order.
      {"ru", settings::DateOrder::dmy, ""},
      {"ru", settings::DateOrder::mdy, ""},
      {"uk", settings::DateOrder::dmy, ""},
      {"pl", settings::DateOrder::ymd, ""},
      {"ja", settings::DateOrder::dmy, "", false},
      {"zh-hans", settings::DateOrder::mdy, "", false},
  };
  const regional::Choice before = regional::current();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    i18n::set_language_by_code(c.language);
    regional::apply({.custom = true, .order = c.order, .clock24 = true, .week_start = 1});
    const scheduler::DateSegments segments = scheduler::date_segments({2026, 12, 31});
    std::string shown;
    for (const std::string& text : segments.texts) shown += (shown.empty() ? "" : " ") + text;
    const std::string want = c.want.empty() ? full_date(c.language) : c.want;
    if (c.spaced) {
      EXPECT_EQ(shown, want);
    } else {
      EXPECT_EQ(without_spaces(shown), without_spaces(want));
    }
    // Each segment is one of the four fields, each once: the keys step them all.
    std::array<unsigned, 4> fields{};
    std::copy(std::begin(segments.segment), std::end(segments.segment), fields.begin());
    std::ranges::sort(fields);
    EXPECT_EQ(fields, (std::array<unsigned, 4>{0, 1, 2, 3})) << shown;
  }
  i18n::set_language_by_code(std::nullopt);
  regional::apply(before);
}

}  // namespace
