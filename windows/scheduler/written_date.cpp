#include "windows/scheduler/written_date.h"

#include <unicode/calendar.h>
#include <unicode/datefmt.h>
#include <unicode/fpositer.h>
#include <unicode/gregocal.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/white_space.h"

namespace scheduler {
namespace {

// The order of an ICU pattern's year, month and day fields, past its quoted literals; none when
// one of them is missing.
std::optional<settings::DateOrder> field_order(const icu::UnicodeString& pattern) {
  std::string order;
  bool quoted = false;
  for (int32_t i = 0; i < pattern.length(); ++i) {
    const char16_t c = pattern.charAt(i);
    if (c == u'\'') quoted = !quoted;
    if (quoted) continue;
    const char field = c == u'y' ? 'y' : c == u'M' || c == u'L' ? 'm' : c == u'd' ? 'd' : 0;
    if (field != 0 && order.find(field) == std::string::npos) order += field;
  }
  if (order == "dmy") return settings::DateOrder::dmy;
  if (order == "mdy") return settings::DateOrder::mdy;
  if (order == "ymd") return settings::DateOrder::ymd;
  return std::nullopt;
}

std::unique_ptr<icu::SimpleDateFormat> full_format(const icu::Locale& locale) {
  std::unique_ptr<icu::DateFormat> made(icu::DateFormat::createDateInstance(icu::DateFormat::kFull, locale));
  if (!dynamic_cast<icu::SimpleDateFormat*>(made.get())) return nullptr;
  return std::unique_ptr<icu::SimpleDateFormat>(static_cast<icu::SimpleDateFormat*>(made.release()));
}

// The full date format of the language's first country (its own form first) that writes its
// full date in `order` ("31 December" in English for day first), else the language's own; in the
// UTC zone. Made once per language and order: the field asks every frame.
const icu::SimpleDateFormat* written_format(std::string_view tag, settings::DateOrder order) {
  static std::map<std::pair<std::string, settings::DateOrder>, std::unique_ptr<icu::SimpleDateFormat>> formats;
  const auto [at, added] = formats.try_emplace({std::string(tag), order});
  if (!added) return at->second.get();
  UErrorCode status = U_ZERO_ERROR;
  const icu::Locale own = icu::Locale::forLanguageTag(std::string(tag), status);
  if (U_FAILURE(status)) return nullptr;
  std::unique_ptr<icu::SimpleDateFormat> chosen = full_format(own);
  if (!chosen) return nullptr;
  icu::UnicodeString pattern;
  if (field_order(chosen->toPattern(pattern)) != order) {
    // The language in another country, written in the same script (Chinese in its simplified or
    // its traditional characters).
    icu::Locale likely(own);
    likely.addLikelySubtags(status);
    int32_t count = 0;
    const icu::Locale* all = icu::Locale::getAvailableLocales(count);
    for (int32_t i = 0; i < count; ++i) {
      if (std::string_view(all[i].getLanguage()) != own.getLanguage() || *all[i].getVariant() != '\0') continue;
      icu::Locale theirs(all[i]);
      UErrorCode fine = U_ZERO_ERROR;
      theirs.addLikelySubtags(fine);
      if (U_FAILURE(fine) || std::string_view(theirs.getScript()) != likely.getScript()) continue;
      std::unique_ptr<icu::SimpleDateFormat> other = full_format(all[i]);
      icu::UnicodeString other_pattern;
      if (other && field_order(other->toPattern(other_pattern)) == order) {
        chosen = std::move(other);
        break;
      }
    }
  }
  chosen->adoptTimeZone(icu::TimeZone::createTimeZone("Etc/UTC"));
  at->second = std::move(chosen);
  return at->second.get();
}

std::string utf8(const icu::UnicodeString& text) {
  std::string out;
  return text.toUTF8String(out);
}

}  // namespace

std::optional<DateSegments> written_date_segments(const store::Day& d, std::string_view tag, settings::DateOrder order) {
  const icu::SimpleDateFormat* format = written_format(tag, order);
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
    const unsigned segment = field == UDAT_DAY_OF_WEEK_FIELD || field == UDAT_STANDALONE_DAY_FIELD ? 0
                             : field == UDAT_MONTH_FIELD || field == UDAT_STANDALONE_MONTH_FIELD ? 1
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
