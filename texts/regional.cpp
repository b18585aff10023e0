/*
 * Derives date order, clock and first weekday from the system and formats dates and times with
 * them. system_settings_from asks glibc's locale data first and falls back to the rule on the
 * locale's name. apply() stores a choice in one locked slot, and current() reads that slot or
 * derives a fresh system choice when it is empty. Stored stamps are written and parsed with one
 * fixed pattern in the C locale, while display_date_time chooses among the custom choice, an ICU
 * formatter for the time locale and the built-in forms.
 */
#include "texts/regional.h"

#include <langinfo.h>
#include <locale.h>
#include <time.h>

#include <unicode/dtptngen.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <mutex>
#include <shared_mutex>

#include "texts/language_digits.h"
#include "texts/ui_language.h"
#include "i18n/locale_names.h"
#include "i18n/placeholders.h"

namespace regional {
namespace {

// The order of the day, month and year conversions of a strftime pattern; dmy when one is missing.
DateOrder order_of_pattern(std::string_view pattern) {
  // npos marks a conversion not seen yet; it is the largest value, so min() replaces it and then
  // keeps the first position found.
  std::size_t d = std::string_view::npos, m = d, y = d;
  for (std::size_t i = 0; i + 1 < pattern.size(); ++i) {
    if (pattern[i] != '%') continue;
    // Flags and the E and O modifiers are stepped over, so "%-d" counts as a day and "%Ey" as a
    // year.
    std::size_t at = i + 1;
    while (at < pattern.size() && std::string_view("_-0^#EO").find(pattern[at]) != std::string_view::npos) ++at;
    if (at >= pattern.size()) break;
    switch (pattern[at]) {
      case 'd': case 'e': d = std::min(d, i); break;
      case 'm': case 'b': case 'B': case 'h': m = std::min(m, i); break;
      case 'y': case 'Y': case 'C': y = std::min(y, i); break;
      case 'D': return DateOrder::mdy;  // %m/%d/%y
      case 'F': return DateOrder::ymd;  // %Y-%m-%d
      default: break;
    }
    // Going on from the conversion letter keeps "%%d" from being read as a day: its second "%" is
    // used up here.
    i = at;
  }
  if (d == std::string_view::npos || m == std::string_view::npos || y == std::string_view::npos) return DateOrder::dmy;
  if (y < m && y < d) return DateOrder::ymd;
  // By now the year isn't first: "%m/%d/%Y" has m at 0 and d at 3, which gives mdy.
  return m < d ? DateOrder::mdy : DateOrder::dmy;
}

bool twelve_hour_pattern(std::string_view pattern) {
  return pattern.find("%I") != std::string_view::npos || pattern.find("%l") != std::string_view::npos ||
         pattern.find("%r") != std::string_view::npos || pattern.find("%p") != std::string_view::npos;
}

// Owns a glibc locale for LC_TIME alone. An empty name is refused because newlocale would read it
// as the environment's locale; for that and the POSIX names the handle stays null, as it does for
// a name glibc doesn't have.
struct TimeLocale {
  locale_t handle = static_cast<locale_t>(nullptr);
  explicit TimeLocale(const std::string& name) {
    if (!name.empty() && !intl::is_posix_locale_name(name)) {
      handle = ::newlocale(LC_TIME_MASK, name.c_str(), static_cast<locale_t>(nullptr));
    }
  }
  ~TimeLocale() {
    if (handle != static_cast<locale_t>(nullptr)) ::freelocale(handle);
  }
  TimeLocale(const TimeLocale&) = delete;
  TimeLocale& operator=(const TimeLocale&) = delete;
  explicit operator bool() const { return handle != static_cast<locale_t>(nullptr); }
};

std::string time_locale_name(const intl::EnvLookup& env) { return intl::first_set(env, {"LC_ALL", "LC_TIME", "LANG"}); }

// glibc's choice for a locale it knows.
std::optional<Choice> from_glibc(const std::string& name) {
  const TimeLocale locale(name);
  if (!locale) return std::nullopt;
  Choice c;
  c.order = order_of_pattern(::nl_langinfo_l(D_FMT, locale.handle));
  c.clock24 = !twelve_hour_pattern(::nl_langinfo_l(T_FMT, locale.handle));
  // _NL_TIME_FIRST_WEEKDAY counts from 1 at the day _NL_TIME_WEEK_1STDAY names (a date: 19971130
  // is a Sunday, 19971201 a Monday).
  union {
    // glibc returns this item as a number stored in the pointer itself, so it is read through
    // word, and text must not be dereferenced.
    const char* text;
    unsigned int word;
  } week_1stday{::nl_langinfo_l(_NL_TIME_WEEK_1STDAY, locale.handle)};
  const int base = week_1stday.word == 19971201 ? 1 : 0;
  const int first = static_cast<unsigned char>(::nl_langinfo_l(_NL_TIME_FIRST_WEEKDAY, locale.handle)[0]);
  // Rebased to 0 for Sunday through 6 for Saturday: with base 0 and first 2 the sum is 1, Monday,
  // and base 1 with first 1 gives the same. A first of 0 is treated as 1.
  c.week_start = static_cast<std::uint8_t>((base + std::max(first, 1) - 1) % 7);
  return c;
}

}  // namespace

Choice settings_from_locale_name(std::string name) {
  for (char& ch : name) {
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  }
  name = name.substr(0, name.find('.'));
  // After these steps "en-US.UTF-8" reads "en_us", the form the comparisons below expect.
  std::replace(name.begin(), name.end(), '-', '_');
  Choice c;
  if (name.size() <= 1) return c;  // dmy, 24-hour, Monday
  const std::string_view two = std::string_view(name).substr(0, 2);
  const bool us = name == "en_us" || name == "en_ph" || name == "en_ca" || name == "es_us";
  const bool asian = two == "ja" || two == "zh" || two == "ko" || two == "hu" || two == "lt" || two == "mn";
  c.order = asian ? DateOrder::ymd : us ? DateOrder::mdy : DateOrder::dmy;
  c.clock24 = !(us || name.starts_with("en_au") || name.starts_with("en_in"));
  c.week_start = us || two == "ja" || two == "he" ? 0 : 1;
  return c;
}

namespace {

struct SlotValue {
  std::shared_mutex mutex;
  std::optional<Choice> applied;
};
// A function-local static is built on first use, once even with several threads, so other code may
// call in during its own static initialisation.
SlotValue& slot() {
  static SlotValue s;
  return s;
}

std::string two_digits(unsigned n) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "%02u", n % 100);
  return buffer;
}

}  // namespace

Choice system_settings_from(const intl::EnvLookup& env) {
  const std::string name = time_locale_name(env);
  if (auto c = from_glibc(name)) return *c;
  return settings_from_locale_name(name);
}

Choice system_settings() { return system_settings_from(intl::process_env()); }

void apply(const Choice& stored) {
  // The system is read before the lock is taken, so readers wait only for the assignment.
  Choice c = stored.custom ? stored : system_settings();
  c.custom = stored.custom;
  c.week_start = std::min<std::uint8_t>(c.week_start, 6);
  std::unique_lock lock(slot().mutex);
  slot().applied = c;
}

Choice current() {
  {
    std::shared_lock lock(slot().mutex);
    if (slot().applied) return *slot().applied;
  }
  // Nothing is stored here, so until apply() runs every call follows the environment afresh.
  Choice c = system_settings();
  c.custom = false;
  c.week_start = std::min<std::uint8_t>(c.week_start, 6);
  return c;
}

std::string format_date(const Choice& choice, const Date& date) {
  const std::string year = std::to_string(date.year);
  std::string text;
  switch (choice.order) {
    case DateOrder::mdy: text = two_digits(date.month) + "/" + two_digits(date.day) + "/" + year; break;
    case DateOrder::ymd: text = year + "-" + two_digits(date.month) + "-" + two_digits(date.day); break;
    case DateOrder::dmy: text = two_digits(date.day) + "/" + two_digits(date.month) + "/" + year; break;
  }
  return i18n::in_language_digits(text);
}

std::string format_time(unsigned hours, unsigned minutes, unsigned seconds, bool clock24) {
  if (clock24) return i18n::in_language_digits(two_digits(hours) + ":" + two_digits(minutes) + ":" + two_digits(seconds));
  // Hours 0 and 12 both show as 12, and 13 as 1; the AM or PM comes from the unreduced hour.
  const unsigned h = hours % 12 == 0 ? 12 : hours % 12;
  return i18n::in_language_digits(std::to_string(h) + ":" + two_digits(minutes) + ":" + two_digits(seconds)) + " " +
         std::string(i18n::tr(hours < 12 ? "AM" : "PM"));
}

std::string format_date_time(const Choice& choice, const DateTime& when) {
  return format_date(choice, when.date) + " " + format_time(when.hour, when.minute, when.second, choice.clock24);
}

}  // namespace regional

namespace i18n {
namespace {

constexpr const char* kStampPattern = "%b %d %H:%M:%S %Y";

// The C locale, for English month names whatever the process's locale.
locale_t c_locale() {
  static const locale_t c = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return c;
}

std::tm to_tm(const regional::DateTime& when) {
  std::tm tm{};
  tm.tm_year = when.date.year - 1900;
  tm.tm_mon = static_cast<int>(when.date.month) - 1;
  tm.tm_mday = static_cast<int>(when.date.day);
  tm.tm_hour = static_cast<int>(when.hour);
  tm.tm_min = static_cast<int>(when.minute);
  tm.tm_sec = static_cast<int>(when.second);
  tm.tm_isdst = -1;
  // Weekday and day of the year, for patterns that show them.
  std::tm normalised = tm;
  // timegm rewrites its argument, for example 30 February 2025 to 2 March, so it gets a copy, and
  // only the weekday and the day of the year are taken over.
  if (::timegm(&normalised) != -1) {
    tm.tm_wday = normalised.tm_wday;
    tm.tm_yday = normalised.tm_yday;
  }
  return tm;
}

std::string strftime_text(const char* pattern, const std::tm& tm, locale_t locale) {
  char buffer[256];
  // strftime_l returns 0 when the text doesn't fit and leaves the buffer undefined; building from
  // n gives an empty string then.
  const std::size_t n = ::strftime_l(buffer, sizeof buffer, pattern, &tm, locale);
  return std::string(buffer, n);
}

std::string_view trim_white_space(std::string_view text) {
  auto is_space_at = [&](std::int32_t& i, bool forward) {
    UChar32 c = 0;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    // j is a trial position: i moves only once the character proves to be white space, and
    // ill-formed UTF-8 (c below 0) stops the trimming.
    std::int32_t j = i;
    if (forward) {
      U8_NEXT(bytes, j, static_cast<std::int32_t>(text.size()), c);
    } else {
      U8_PREV(bytes, 0, j, c);
    }
    if (c < 0 || !u_isUWhiteSpace(c)) return false;
    i = j;
    return true;
  };
  std::int32_t start = 0, end = static_cast<std::int32_t>(text.size());
  while (start < end && is_space_at(start, true)) {
  }
  while (end > start && is_space_at(end, false)) {
  }
  return text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
}

// The date and time as the time locale (LC_ALL, LC_TIME or LANG) writes them, through its CLDR
// data: a numeric date with the whole year, then the time with seconds in the locale's clock.
// "" without such a locale. The formatter is kept until the locale's name changes.
std::string system_date_time_text(const regional::DateTime& when) {
  const std::string name = intl::first_set(intl::process_env(), {"LC_ALL", "LC_TIME", "LANG"});
  if (name.empty() || intl::is_posix_locale_name(name)) return {};
  static std::mutex mutex;
  static std::string formatter_name;
  static std::unique_ptr<icu::SimpleDateFormat> formatter;
  // Held until the text is made, because another thread seeing a new name would replace the
  // formatter in use.
  const std::lock_guard lock(mutex);
  if (name != formatter_name) {
    // Set before the attempt, so a locale ICU can't serve isn't tried again on each call;
    // formatter stays null and the text empty.
    formatter_name = name;
    formatter.reset();
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale locale = icu::Locale::forLanguageTag(intl::parse_locale_name(name).tag, status);
    const std::unique_ptr<icu::DateTimePatternGenerator> generator(icu::DateTimePatternGenerator::createInstance(locale, status));
    if (U_SUCCESS(status)) {
      // The j stands for the locale's preferred hour form; the generator also settles field order
      // and separators.
      const icu::UnicodeString pattern = generator->getBestPattern(icu::UnicodeString("yMMddjmmss"), status);
      auto made = std::make_unique<icu::SimpleDateFormat>(pattern, locale, status);
      if (U_SUCCESS(status)) {
        // The fields are local time already: format them as they are.
        made->adoptTimeZone(icu::TimeZone::createTimeZone("Etc/UTC"));
        formatter = std::move(made);
      }
    }
  }
  if (!formatter) return {};
  std::tm tm = to_tm(when);
  // timegm and the formatter's UTC zone cancel out: 17:04:09 goes in and comes out unshifted, with
  // no daylight saving gap. UDate counts milliseconds, hence the factor below.
  const std::time_t seconds = ::timegm(&tm);
  icu::UnicodeString text;
  formatter->format(static_cast<UDate>(seconds) * 1000.0, text);
  std::string out;
  return text.toUTF8String(out);
}

}  // namespace

std::string format_timestamp(std::chrono::system_clock::time_point when) {
  const std::time_t t = std::chrono::system_clock::to_time_t(when);
  std::tm local{};
  ::localtime_r(&t, &local);
  return strftime_text(kStampPattern, local, c_locale());
}

std::string format_timestamp() { return format_timestamp(std::chrono::system_clock::now()); }

std::optional<regional::DateTime> parse_timestamp(std::string_view text) {
  const std::string trimmed(trim_white_space(text));
  std::tm tm{};
  const char* end = ::strptime_l(trimmed.c_str(), kStampPattern, &tm, c_locale());
  // The pattern must use up the whole text, so anything after the year is rejected.
  if (end == nullptr || *end != '\0') return std::nullopt;
  return regional::DateTime{{tm.tm_year + 1900, static_cast<unsigned>(tm.tm_mon + 1), static_cast<unsigned>(tm.tm_mday)},
                            static_cast<unsigned>(tm.tm_hour), static_cast<unsigned>(tm.tm_min),
                            static_cast<unsigned>(tm.tm_sec)};
}

std::string display_timestamp(std::string_view stored) {
  if (const auto when = parse_timestamp(stored)) return display_date_time(*when);
  return std::string(stored);
}

std::string display_date_time(const regional::DateTime& when) { return display_date_time(regional::current(), when); }

std::string display_date_time(const regional::Choice& c, const regional::DateTime& when) {
  if (c.custom) return intl::isolate_ltr(regional::format_date_time(c, when));
  if (std::string text = system_date_time_text(when); !text.empty()) return intl::isolate_ltr(text);
  if (catalogue().language_code(current_language()) == "en") {
    const std::tm tm = to_tm(when);
    // Gives "May 03 5:04:09 PM 2025" with a 12-hour clock; month, day and year are written in the
    // C locale, the time by format_time.
    return strftime_text("%b %d", tm, c_locale()) + " " + regional::format_time(when.hour, when.minute, when.second, c.clock24) +
           " " + strftime_text("%Y", tm, c_locale());
  }
  return intl::isolate_ltr(regional::format_date_time(c, when));
}

}  // namespace i18n
