#include "windows/scheduler/written_date.h"

#include <unicode/calendar.h>
#include <unicode/datefmt.h>
#include <unicode/dtfmtsym.h>
#include <unicode/fpositer.h>
#include <unicode/gregocal.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/white_space.h"

namespace scheduler {
namespace {

// The first field letter of an ICU pattern, past its quoted literals.
char first_field(const icu::UnicodeString& pattern) {
  bool quoted = false;
  for (int32_t i = 0; i < pattern.length(); ++i) {
    const char16_t c = pattern.charAt(i);
    if (c == u'\'') quoted = !quoted;
    else if (!quoted && ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'))) return static_cast<char>(c);
  }
  return 0;
}

// Whether the language names a month inside a date otherwise than standing alone ("31 декабря"
// against "декабрь").
bool months_inflect(const icu::Locale& locale) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::DateFormatSymbols symbols(locale, status);
  if (U_FAILURE(status)) return false;
  int32_t in_date = 0, alone = 0;
  const icu::UnicodeString* format = symbols.getMonths(in_date, icu::DateFormatSymbols::FORMAT, icu::DateFormatSymbols::WIDE);
  const icu::UnicodeString* standing =
      symbols.getMonths(alone, icu::DateFormatSymbols::STANDALONE, icu::DateFormatSymbols::WIDE);
  if (in_date != alone) return false;
  for (int32_t i = 0; i < in_date; ++i) {
    if (format[i].caseCompare(standing[i], U_FOLD_CASE_DEFAULT) != 0) return true;
  }
  return false;
}

// The language's full date format in the UTC zone when it starts with the year or inflects its
// month names; null otherwise. Made once per language: the field asks every frame.
const icu::SimpleDateFormat* written_format(std::string_view tag) {
  static std::map<std::string, std::unique_ptr<icu::SimpleDateFormat>> formats;
  const auto [at, added] = formats.try_emplace(std::string(tag));
  if (!added) return at->second.get();
  UErrorCode status = U_ZERO_ERROR;
  const icu::Locale locale = icu::Locale::forLanguageTag(std::string(tag), status);
  if (U_FAILURE(status)) return nullptr;
  std::unique_ptr<icu::DateFormat> made(icu::DateFormat::createDateInstance(icu::DateFormat::kFull, locale));
  auto* simple = dynamic_cast<icu::SimpleDateFormat*>(made.get());
  if (!simple) return nullptr;
  icu::UnicodeString pattern;
  if (first_field(simple->toPattern(pattern)) != 'y' && !months_inflect(locale)) return nullptr;
  simple->adoptTimeZone(icu::TimeZone::createTimeZone("Etc/UTC"));
  made.release();
  at->second.reset(simple);
  return simple;
}

std::string utf8(const icu::UnicodeString& text) {
  std::string out;
  return text.toUTF8String(out);
}

}  // namespace

std::optional<DateSegments> written_date_segments(const store::Day& d, std::string_view tag) {
  const icu::SimpleDateFormat* format = written_format(tag);
  if (!format) return std::nullopt;
  UErrorCode status = U_ZERO_ERROR;
  icu::GregorianCalendar calendar(icu::TimeZone::createTimeZone("Etc/UTC"), status);
  calendar.clear();
  calendar.set(d.year, static_cast<int32_t>(d.month) - 1, static_cast<int32_t>(d.day), 12, 0, 0);
  const UDate at = calendar.getTime(status);
  if (U_FAILURE(status)) return std::nullopt;
  icu::UnicodeString text;
  icu::FieldPositionIterator fields;
  format->format(at, text, &fields, status);
  if (U_FAILURE(status)) return std::nullopt;

  // The four fields where they stand, each running on to the next field: the signs after a field
  // ("年", "일", "г.") are its own.
  struct Found {
    int32_t begin = 0, end = 0;
    unsigned segment = 0;
  };
  std::vector<Found> found;
  icu::FieldPosition position;
  while (fields.next(position)) {
    const int32_t field = position.getField();
    const unsigned segment = field == UDAT_DAY_OF_WEEK_FIELD ? 0
                             : field == UDAT_MONTH_FIELD     ? 1
                             : field == UDAT_DATE_FIELD      ? 2
                             : field == UDAT_YEAR_FIELD      ? 3
                                                             : 4;
    if (segment < 4) found.push_back({position.getBeginIndex(), position.getEndIndex(), segment});
  }
  std::ranges::sort(found, {}, &Found::begin);
  if (found.size() != 4) return std::nullopt;
  DateSegments out;
  for (std::size_t i = 0; i < found.size(); ++i) {
    const int32_t end = i + 1 < found.size() ? found[i + 1].begin : text.length();
    icu::UnicodeString piece;
    text.extractBetween(found[i].begin, end, piece);
    out.texts[i] = std::string(white_space::trim(utf8(piece)));
    out.segment[i] = found[i].segment;
  }
  return out;
}

}  // namespace scheduler
