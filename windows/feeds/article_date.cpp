/*
 * Turns the date text of a feed's article into a point in UTC and writes that point out again
 * through ICU. Parsing tries the RFC 3339 form and then the RFC 822 one; both walk a cursor over
 * the text and hand their numbers to one function that checks them and takes the zone's offset
 * off. Formatting keeps its ICU formatters in a static map behind a mutex, which is the only state
 * shared between calls. The display function joins the two halves and falls back to the stored
 * text when either one fails.
 */
#include "windows/feeds/article_date.h"

#include <unicode/dtptngen.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <array>
#include <cctype>
#include <map>
#include <memory>
#include <mutex>
#include <tuple>

#include "texts/regional.h"
#include "texts/ui_language.h"

namespace feedsdlg {
namespace {

using namespace std::chrono;

// A cursor over the text that reads the pieces of a date.
struct Reader {
  std::string_view text;
  std::size_t at = 0;

  [[nodiscard]] bool done() const { return at >= text.size(); }
  // The '\0' at the end lets callers compare the next character without a bounds check of their
  // own.
  [[nodiscard]] char peek() const { return done() ? '\0' : text[at]; }
  void spaces() {
    while (!done() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
  }
  // Moves on only when the character matches, so a failed take can be followed by a try for
  // another one.
  bool take(char c) {
    if (peek() != c) return false;
    ++at;
    return true;
  }
  // `min` to `max` digits as a number.
  std::optional<int> number(std::size_t min, std::size_t max) {
    // Stops at `max` even if more digits follow: number(1, 2) on "123" gives 12 and leaves "3" for
    // the next read. Too few digits give nullopt, but the cursor stays behind those already read.
    // Callers ask for nine digits at most, which an int holds.
    std::size_t n = 0;
    int value = 0;
    while (n < max && !done() && std::isdigit(static_cast<unsigned char>(text[at]))) {
      value = value * 10 + (text[at] - '0');
      ++at;
      ++n;
    }
    if (n < min) return std::nullopt;
    return value;
  }
  std::string_view word() {
    const std::size_t from = at;
    while (!done() && std::isalpha(static_cast<unsigned char>(text[at]))) ++at;
    return text.substr(from, at - from);
  }
};

// Compares without regard to case, byte by byte. The casts matter because std::tolower is
// undefined for a negative char, which a UTF-8 byte can be.
bool same_letters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// 1 to 12 for a month's English name or its first three letters.
std::optional<unsigned> month_of(std::string_view word) {
  static constexpr std::array<std::string_view, 12> kMonths{"january", "february", "march",     "april",   "may",      "june",
                                                            "july",    "august",   "september", "october", "november", "december"};
  // Short forms have exactly three letters: "Dec" gives 12, while "Sept" matches nothing. An empty
  // word, read where no letter stands, gives nullopt too.
  for (unsigned i = 0; i < kMonths.size(); ++i)
    if (same_letters(word, kMonths[i]) || (word.size() == 3 && same_letters(word, kMonths[i].substr(0, 3)))) return i + 1;
  return std::nullopt;
}

// An RFC 822 zone's offset east of UTC, in minutes: a number (+0100, +01:00) or a name.
std::optional<int> zone_minutes(Reader& r) {
  if (r.peek() == '+' || r.peek() == '-') {
    const int sign = r.peek() == '-' ? -1 : 1;
    ++r.at;
    const auto hours = r.number(2, 2);
    if (!hours) return std::nullopt;
    // The result is ignored because the colon is optional: "-0130" and "-01:30" both give -(1 * 60
    // + 30) = -90.
    r.take(':');
    const auto minutes = r.number(2, 2);
    if (!minutes || *minutes > 59) return std::nullopt;
    return sign * (*hours * 60 + *minutes);
  }
  const std::string_view name = r.word();
  static constexpr std::pair<std::string_view, int> kNames[] = {
      {"UT", 0},        {"UTC", 0},       {"GMT", 0},       {"Z", 0},         {"EST", -5 * 60}, {"EDT", -4 * 60},
      {"CST", -6 * 60}, {"CDT", -5 * 60}, {"MST", -7 * 60}, {"MDT", -6 * 60}, {"PST", -8 * 60}, {"PDT", -7 * 60}};
  for (const auto& [zone, minutes] : kNames)
    if (same_letters(name, zone)) return minutes;
  // The military letters' meanings were given wrongly in RFC 822: RFC 2822 reads them as UTC.
  if (name.size() == 1) return 0;
  return std::nullopt;
}

// Both parsers end here, so the range checks stand in one place. The offset is subtracted because
// it counts east of UTC: 21:30 at +01:00 (60) becomes 20:30 UTC. Second 60, a leap second, is
// accepted and stored as 59. A day such as 30 February fails date.ok().
std::optional<ArticleTime> made(int year, unsigned month, unsigned day, int hour, int minute, int second, int offset_minutes,
                                bool has_time) {
  const year_month_day date{std::chrono::year{year}, std::chrono::month{month}, std::chrono::day{day}};
  if (!date.ok() || hour > 23 || minute > 59 || second > 60) return std::nullopt;
  const sys_seconds at = sys_days{date} + hours{hour} + minutes{minute} + seconds{std::min(second, 59)} - minutes{offset_minutes};
  return ArticleTime{at, has_time};
}

// "[Tue, ]08 Dec 2026[ 21:30[:00] [+0000|GMT]]".
std::optional<ArticleTime> rfc822(std::string_view text) {
  Reader r{text};
  r.spaces();
  // The weekday may be any word and is not compared with the date, but a comma has to follow it.
  if (std::isalpha(static_cast<unsigned char>(r.peek()))) {
    (void)r.word();
    r.spaces();
    if (!r.take(',')) return std::nullopt;
    r.spaces();
  }
  const auto day = r.number(1, 2);
  r.spaces();
  const auto month = month_of(r.word());
  r.spaces();
  const std::size_t year_from = r.at;
  auto year = r.number(2, 4);
  // The earlier reads are checked together here. The distance from year_from is the number of
  // digits in the year; three digits fit neither the short nor the full form.
  if (!day || !month || !year || r.at - year_from == 3) return std::nullopt;
  // Two digits below 50 belong to the 2000s, the others to the 1900s: 26 becomes 2026 and 94
  // becomes 1994.
  if (r.at - year_from == 2) *year += *year < 50 ? 2000 : 1900;
  r.spaces();
  if (r.done()) return made(*year, *month, static_cast<unsigned>(*day), 0, 0, 0, 0, false);
  const auto hour = r.number(1, 2);
  if (!hour || !r.take(':')) return std::nullopt;
  const auto minute = r.number(2, 2);
  if (!minute) return std::nullopt;
  int second = 0;
  if (r.take(':')) {
    const auto s = r.number(2, 2);
    if (!s) return std::nullopt;
    second = *s;
  }
  r.spaces();
  int offset = 0;
  if (!r.done()) {
    const auto zone = zone_minutes(r);
    if (!zone) return std::nullopt;
    offset = *zone;
    r.spaces();
    // Anything left after the zone refuses the whole text, so "GMT+1" is not read as plain GMT.
    if (!r.done()) return std::nullopt;
  }
  return made(*year, *month, static_cast<unsigned>(*day), *hour, *minute, second, offset, true);
}

// "2026-12-08[(T| )21:30[:00[.123]][Z|+01:00]]".
std::optional<ArticleTime> rfc3339(std::string_view text) {
  Reader r{text};
  r.spaces();
  const auto year = r.number(4, 4);
  if (!year || !r.take('-')) return std::nullopt;
  const auto month = r.number(2, 2);
  if (!month || !r.take('-')) return std::nullopt;
  const auto day = r.number(2, 2);
  if (!day) return std::nullopt;
  const std::size_t date_end = r.at;
  r.spaces();
  if (r.done()) return made(*year, static_cast<unsigned>(*month), static_cast<unsigned>(*day), 0, 0, 0, 0, false);
  // Spaces after the date already separate it from the time; when the cursor has not moved, a T in
  // either case must stand there.
  if (r.at == date_end && !r.take('T') && !r.take('t')) return std::nullopt;
  const auto hour = r.number(2, 2);
  if (!hour || !r.take(':')) return std::nullopt;
  const auto minute = r.number(2, 2);
  if (!minute) return std::nullopt;
  int second = 0;
  if (r.take(':')) {
    const auto s = r.number(2, 2);
    if (!s) return std::nullopt;
    second = *s;
    if (r.take('.')) {
      // The fraction is read only to get past it, since the result counts whole seconds.
      if (!r.number(1, 9)) return std::nullopt;
    }
  }
  int offset = 0;
  // The empty branch is deliberate: Z is consumed and the offset stays 0. Zone names are not tried
  // in this form, so any other text here fails the end check below.
  if (r.take('Z') || r.take('z')) {
  } else if (r.peek() == '+' || r.peek() == '-') {
    const auto zone = zone_minutes(r);
    if (!zone) return std::nullopt;
    offset = *zone;
  }
  r.spaces();
  if (!r.done()) return std::nullopt;
  return made(*year, static_cast<unsigned>(*month), static_cast<unsigned>(*day), *hour, *minute, second, offset, true);
}

std::string utf8(const icu::UnicodeString& text) {
  std::string out;
  return text.toUTF8String(out);
}

}  // namespace

// No text fits both forms: one needs four digits and a hyphen first, the other at most two digits
// before a month's name. Each parser starts its own cursor, so a failed first try leaves nothing
// behind.
std::optional<ArticleTime> parse_article_date(std::string_view text) {
  if (auto t = rfc3339(text)) return t;
  return rfc822(text);
}

std::string format_article_date(const ArticleTime& time, std::string_view tag, std::string_view zone,
                                std::optional<bool> clock24) {
  // Formatters are slow to make and the window asks every frame: one per language, form and zone.
  using Key = std::tuple<std::string, bool, std::string, int>;
  static std::mutex mutex;
  static std::map<Key, std::unique_ptr<icu::SimpleDateFormat>> formats;
  // Held until the text is made, because threads share the formatters as well as the map.
  const std::lock_guard lock(mutex);
  const Key key{std::string(tag), time.has_time, std::string(zone), clock24 ? (*clock24 ? 1 : 0) : -1};
  // A new key starts with a null pointer, filled only once every ICU step has succeeded. After a
  // failure the function returns an empty string and the next call with that key tries again.
  auto& format = formats[key];
  if (!format) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale locale = icu::Locale::forLanguageTag(std::string(tag), status);
    const std::unique_ptr<icu::DateTimePatternGenerator> generator(icu::DateTimePatternGenerator::createInstance(locale, status));
    if (U_FAILURE(status)) return {};
    // The month by name, and the hour as the language writes it unless the clock is chosen.
    const char* skeleton = !time.has_time ? "yMMMd" : !clock24 ? "yMMMdjmm" : *clock24 ? "yMMMdHHmm" : "yMMMdhmma";
    // A skeleton only names the wanted fields; the generator supplies the language's order and
    // punctuation. Its j means the hour form the locale prefers, H the 24-hour and h the 12-hour
    // one.
    const icu::UnicodeString pattern = generator->getBestPattern(icu::UnicodeString(skeleton), status);
    auto made = std::make_unique<icu::SimpleDateFormat>(pattern, locale, status);
    if (U_FAILURE(status)) return {};
    // A date alone is the day the feed wrote, in no zone; a time is shown where the user is.
    if (!time.has_time) {
      // A date alone is stored as midnight UTC, so a zone west of it, such as UTC-5, would show
      // the day before.
      made->adoptTimeZone(icu::TimeZone::createTimeZone("Etc/UTC"));
    } else if (!zone.empty()) {
      made->adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(std::string(zone))));
    } else {
      made->adoptTimeZone(icu::TimeZone::createDefault());
    }
    format = std::move(made);
  }
  icu::UnicodeString text;
  // ICU counts milliseconds since 1970 as a double, while the stored time counts seconds.
  format->format(static_cast<UDate>(time.at.time_since_epoch().count()) * 1000.0, text);
  return utf8(text);
}

std::string shown_article_date(std::string_view stored) {
  const auto time = parse_article_date(stored);
  if (!time) return std::string(stored);
  const regional::Choice choice = regional::current();
  const std::string tag(i18n::catalogue().language_code(i18n::current_language()));
  // The clock is passed on only when the regional settings are custom; otherwise nullopt leaves
  // the hour form to the language.
  std::string text = format_article_date(*time, tag, {}, choice.custom ? std::optional<bool>(choice.clock24) : std::nullopt);
  return text.empty() ? std::string(stored) : text;
}

}  // namespace feedsdlg
