// Regional dates and times, and the list's time stamps.
#include <gtest/gtest.h>
#include <time.h>

#include <cstdlib>
#include <map>

#include "app/list/row_texts.h"
#include "testing/child_process.h"
#include "texts/tests/texts_env.h"
#include "texts/number_texts.h"
#include "texts/regional.h"

namespace {

#define LRI "\xE2\x81\xA6"
#define PDI "\xE2\x81\xA9"

using settings::DateOrder;
using regional::Choice;

intl::EnvLookup env_of(std::map<std::string, std::string> values) {
  return [values = std::move(values)](std::string_view name) -> std::optional<std::string> {
    const auto it = values.find(std::string(name));
    if (it == values.end()) return std::nullopt;
    return it->second;
  };
}

// `locale -k LC_TIME` for a locale: keyword to value, quotes removed.
std::map<std::string, std::string> locale_keywords(const std::string& name) {
  const std::string text =
      fixture::run_child_for_output({"/usr/bin/env", "-i", "LC_ALL=" + name, "PATH=/usr/bin:/bin", "locale", "-k", "LC_TIME"})
          .output;
  std::map<std::string, std::string> keywords;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    const std::string line = text.substr(start, end - start);
    start = end + 1;
    const std::size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string value = line.substr(eq + 1);
    if (value.size() >= 2 && value.front() == '"') value = value.substr(1, value.size() - 2);
    keywords[line.substr(0, eq)] = value;
  }
  return keywords;
}

// What a locale gives: its date order, its clock and the first day of its week (0: Sunday).
struct LocaleCase {
  const char* locale;
  DateOrder order;
  bool clock24;
  int week_start;
};

TEST(RegionalSystem, FollowsGlibcLocaleData) {
  const LocaleCase cases[] = {
      {"en_US.UTF-8", DateOrder::mdy, false, 0}, {"de_DE.UTF-8", DateOrder::dmy, true, 1},
      {"ja_JP.UTF-8", DateOrder::ymd, true, 0},  {"he_IL.UTF-8", DateOrder::dmy, true, 0},
      {"hu_HU.UTF-8", DateOrder::ymd, true, 1},  {"en_IN.UTF-8", DateOrder::dmy, false, 0},
      {"fr_FR.UTF-8", DateOrder::dmy, true, 1},  {"ar_EG.UTF-8", DateOrder::dmy, false, 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.locale);
    // The oracle: glibc's own keywords for the locale.
    auto keywords = locale_keywords(c.locale);
    ASSERT_FALSE(keywords["d_fmt"].empty());
    const bool twelve = keywords["t_fmt"].find("%r") != std::string::npos || keywords["t_fmt"].find("%I") != std::string::npos;
    EXPECT_EQ(twelve, !c.clock24) << keywords["t_fmt"];
    const int base = keywords["week-1stday"] == "19971201" ? 1 : 0;
    EXPECT_EQ((base + std::stoi(keywords["first_weekday"]) - 1) % 7, c.week_start);

    const Choice got = regional::system_settings_from(env_of({{"LC_TIME", c.locale}, {"LANG", "C"}}));
    EXPECT_EQ(got.order, c.order) << keywords["d_fmt"];
    EXPECT_EQ(got.clock24, c.clock24);
    EXPECT_EQ(got.week_start, c.week_start);
    EXPECT_FALSE(got.custom);
  }
  // LC_ALL set but empty: the next variable counts.
  EXPECT_EQ(regional::system_settings_from(env_of({{"LC_ALL", ""}, {"LC_TIME", "en_US.UTF-8"}})).order, DateOrder::mdy);
}

TEST(RegionalSystem, NameRuleForLocalesGlibcLacks) {
  const LocaleCase cases[] = {
      {"en_US.UTF-8", DateOrder::mdy, false, 0}, {"ja_JP", DateOrder::ymd, true, 0},
      {"he_IL", DateOrder::dmy, true, 0},        {"en_AU", DateOrder::dmy, false, 1},
      {"de", DateOrder::dmy, true, 1},           {"", DateOrder::dmy, true, 1},
      {"C", DateOrder::dmy, true, 1},            {"en-CA", DateOrder::mdy, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.locale);
    const Choice got = regional::settings_from_locale_name(c.locale);
    EXPECT_EQ(got.order, c.order);
    EXPECT_EQ(got.clock24, c.clock24);
    EXPECT_EQ(got.week_start, c.week_start);
  }
  // Names glibc does not know go by the rule; C is no regional locale.
  EXPECT_EQ(regional::system_settings_from(env_of({{"LANG", "de"}})).order, DateOrder::dmy);
  EXPECT_EQ(regional::system_settings_from(env_of({{"LANG", "C"}})).week_start, 1);
}

TEST(Regional, FormatsAndApply) {
  zdtest::use_language("en");
  const regional::Date march5{2025, 3, 5};
  Choice c;
  c.order = DateOrder::dmy;
  EXPECT_EQ(regional::format_date(c, march5), "05/03/2025");
  c.order = DateOrder::mdy;
  EXPECT_EQ(regional::format_date(c, march5), "03/05/2025");
  c.order = DateOrder::ymd;
  EXPECT_EQ(regional::format_date(c, march5), "2025-03-05");
  EXPECT_EQ(regional::format_time(0, 0, 0, false), "12:00:00 AM");
  EXPECT_EQ(regional::format_time(12, 5, 7, false), "12:05:07 PM");
  EXPECT_EQ(regional::format_time(17, 4, 9, false), "5:04:09 PM");
  EXPECT_EQ(regional::format_time(9, 5, 7, true), "09:05:07");
  zdtest::use_language("de");
  EXPECT_EQ(regional::format_time(13, 0, 0, false), "1:00:00 nachm.");
  zdtest::use_language("en");  // the process's language, for the tests after this one

  Choice stored{true, DateOrder::ymd, false, 9};
  regional::apply(stored);
  EXPECT_EQ(regional::current(), (Choice{true, DateOrder::ymd, false, 6}));
}

TEST(Timestamps, StoredFormWithEnglishMonthsAndLocalTime) {
  const char* old_tz = std::getenv("TZ");
  const std::string saved = old_tz ? old_tz : "";
  ::setenv("TZ", "Europe/Berlin", 1);
  ::tzset();
  using namespace std::chrono;
  const auto utc = [](int y, unsigned m, unsigned d, int h, int min) {
    return sys_days{year{y} / month{m} / day{d}} + hours{h} + minutes{min};
  };
  ::setenv("LC_ALL", "de_DE.UTF-8", 1);  // month names stay English whatever the locale
  EXPECT_EQ(i18n::format_timestamp(utc(2025, 3, 5, 16, 4) + seconds{9}), "Mar 05 17:04:09 2025");
  // Summer time begins at 01:00 UTC on the last Sunday of March.
  EXPECT_EQ(i18n::format_timestamp(utc(2025, 3, 30, 0, 30)), "Mar 30 01:30:00 2025");
  EXPECT_EQ(i18n::format_timestamp(utc(2025, 3, 30, 1, 30)), "Mar 30 03:30:00 2025");
  ::setenv("TZ", "America/New_York", 1);
  ::tzset();
  // The hour that repeats when summer time ends.
  EXPECT_EQ(i18n::format_timestamp(utc(2025, 11, 2, 5, 30)), "Nov 02 01:30:00 2025");
  EXPECT_EQ(i18n::format_timestamp(utc(2025, 11, 2, 6, 30)), "Nov 02 01:30:00 2025");
  ::unsetenv("LC_ALL");
  if (old_tz) {
    ::setenv("TZ", saved.c_str(), 1);
  } else {
    ::unsetenv("TZ");
  }
  ::tzset();
}

TEST(Timestamps, Display) {
  zdtest::use_language("en");
  const char* lc_all = std::getenv("LC_ALL");
  const std::string saved_all = lc_all ? lc_all : "";
  ::unsetenv("LC_ALL");
  // Not custom, English UI, no time locale: month name, the system's clock, year.
  ::setenv("LC_TIME", "C.UTF-8", 1);
  regional::apply(Choice{false, DateOrder::dmy, false, 1});
  EXPECT_EQ(i18n::display_timestamp(" Mar 05 17:04:09 2025\n"), "Mar 05 17:04:09 2025");
  regional::apply(Choice{true, DateOrder::dmy, true, 1});
  EXPECT_EQ(i18n::display_timestamp("Mar 05 17:04:09 2025"), LRI "05/03/2025 17:04:09" PDI);
  EXPECT_EQ(i18n::display_timestamp("yesterday "), "yesterday ");
  EXPECT_EQ(i18n::display_timestamp(""), "");
  EXPECT_EQ(i18n::display_timestamp("Mar 05 17:04:09 2025 x"), "Mar 05 17:04:09 2025 x");
  ::unsetenv("LC_TIME");
  if (lc_all) ::setenv("LC_ALL", saved_all.c_str(), 1);
}

// Following the system's region, the list writes its dates and sizes as the locale writes them,
// whatever the UI language; the user's own way writes the sizes plainly again. The stored form
// stays English.
TEST(Timestamps, ListFollowsTheLocale) {
  zdtest::use_language("en");
  const char* lc_all = std::getenv("LC_ALL");
  const std::string saved_all = lc_all ? lc_all : "";
  struct Case {
    const char* locale;
    const char* date;
    const char* size;
    const char* bytes;
  };
  const Case cases[] = {
      {"ru_RU.UTF-8", LRI "05.03.2025, 17:04:09" PDI, "3,25  MB", "1\u202f000 Bytes"},
      {"de_DE.UTF-8", LRI "05.03.2025, 17:04:09" PDI, "3,25  MB", "1.000 Bytes"},
      {"ja_JP.UTF-8", LRI "2025/03/05 17:04:09" PDI, "3.25  MB", "1,000 Bytes"},
      {"en_US.UTF-8", LRI "03/05/2025, 5:04:09\u202fPM" PDI, "3.25  MB", "1,000 Bytes"},
  };
  store::Item item;
  item.size = 3407872;  // 3.25 MB
  item.added = "Mar 05 17:04:09 2025";
  item.last_try = "Mar 05 17:04:09 2025";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locale);
    ::setenv("LC_ALL", c.locale, 1);
    regional::apply(Choice{false, DateOrder::dmy, true, 1});
    const app::RowTexts row = app::row_texts(item, {});
    EXPECT_EQ(row.added, c.date);
    EXPECT_EQ(row.last_try, c.date);
    EXPECT_EQ(row.size, c.size);
    EXPECT_EQ(i18n::format_size(1000), c.bytes);
    // The Options example writes the system's choice as the list does.
    regional::Choice system = regional::system_settings();
    system.custom = false;
    EXPECT_EQ(i18n::display_date_time(system, *i18n::parse_timestamp(*item.added)), row.added);
    regional::apply(Choice{true, DateOrder::dmy, true, 1});
    EXPECT_EQ(app::row_texts(item, {}).size, "3.25  MB");
  }
  ::unsetenv("LC_ALL");
  if (lc_all) ::setenv("LC_ALL", saved_all.c_str(), 1);
}

}  // namespace
