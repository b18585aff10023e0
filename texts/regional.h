#pragma once
// Dates and times in the user's date order, clock and first weekday: the system's choice (glibc's
// locale data for the time locale, else a rule on the locale's name), the process-wide applied
// choice, and the formats built on it. The list's stored time stamps always read
// "%b %d %H:%M:%S %Y" with English month names. Any thread.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "i18n/system_locale.h"
#include "texts/regional_choice.h"

namespace regional {

struct Date {
  std::int32_t year = 1970;
  unsigned month = 1;  // 1..12
  unsigned day = 1;    // 1..31
};
struct DateTime {
  Date date;
  unsigned hour = 0, minute = 0, second = 0;
};

// The system's date order, clock and first weekday (custom false): from glibc's D_FMT, T_FMT and
// first weekday of the time locale (LC_ALL, LC_TIME or LANG); for C, POSIX, an unknown or no
// locale, from the locale's name alone.
[[nodiscard]] Choice system_settings();
[[nodiscard]] Choice system_settings_from(const intl::EnvLookup& env);
// The rule on a locale name alone ("en_US.UTF-8": mdy, 12-hour, Sunday), for names glibc lacks.
[[nodiscard]] Choice settings_from_locale_name(std::string name);

// Stores the choice process-wide: the record's own values when custom, else a fresh system
// choice; week_start capped at 6.
void apply(const Choice& stored);
// The applied choice, or a fresh system choice while nothing was applied.
[[nodiscard]] Choice current();

// 05/03/2025, 03/05/2025 or 2025-03-05; never month names. Dates and times are written in the UI
// language's digits.
[[nodiscard]] std::string format_date(const Choice& choice, const Date& date);
// 17:04:09, or 5:04:09 PM with the translated AM/PM.
[[nodiscard]] std::string format_time(unsigned hours, unsigned minutes, unsigned seconds, bool clock24);
[[nodiscard]] std::string format_date_time(const Choice& choice, const DateTime& when);

}  // namespace regional

namespace i18n {

// A point in time as local time in the stored pattern "%b %d %H:%M:%S %Y", English month names.
[[nodiscard]] std::string format_timestamp(std::chrono::system_clock::time_point when);
[[nodiscard]] std::string format_timestamp();
// The stored pattern read back as local date and time; nullopt when the text (trimmed of white
// space) does not have that form.
[[nodiscard]] std::optional<regional::DateTime> parse_timestamp(std::string_view text);
// How a stored time stamp is shown: display_date_time of it, or the text as stored when it does
// not parse.
[[nodiscard]] std::string display_timestamp(std::string_view stored);
// A date and time for lists and notes, in the current regional choice and UI language: the
// choice's own order and clock when custom, else as the time locale (LC_ALL, LC_TIME or LANG)
// writes them; without such a locale, the English form in English and the choice's otherwise.
[[nodiscard]] std::string display_date_time(const regional::DateTime& when);
// The same with the given choice (the Options example shows the choice being edited).
[[nodiscard]] std::string display_date_time(const regional::Choice& choice, const regional::DateTime& when);

}  // namespace i18n
