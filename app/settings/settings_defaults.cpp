/*
 * Supplies the built-in setting values and the small rules that keep stored ones in range.
 * default_settings starts from the type's own initial values and fills the regional part from the
 * environment's locale, read through ICU's short date and time patterns and its calendar. Where
 * ICU gives no usable answer, the regional field keeps its initial value.
 */
#include "app/settings/settings.h"

#include "ipc/capture_rules.h"

#include <unicode/calendar.h>
#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string_view>

namespace settings {

// The capture rules own the list; a literal, so its data() is NUL-terminated.
const char* const kBuiltinTypeList = capture::DEFAULT_TYPES.data();

// Operating-system update download hosts, a website-seal host and two further service hosts.
const char* const kBuiltinExcludedSites =
    "*.windowsupdate.com *.update.microsoft.com *.delivery.mp.microsoft.com seal.digicert.com "
    "officecdn.microsoft.com ocsp.usertrust.com";

const char* const kDefaultUserAgent = "Mozilla/5.0 (Windows NT 6.1; Trident/7.0; rv:11.0) like Gecko";

const std::array<const char*, 12> kBuiltinBrowsers = {
    "Apple Safari",   "Brave Browser",         "Floorp",          "Google Chrome",
    "Internet Explorer", "LibreWolf",          "Microsoft Edge",  "Microsoft Edge Legacy",
    "Mozilla Firefox", "Opera",                "Waterfox",        "Zen Browser",
};

std::vector<BrowserEntry> builtin_browser_list() {
  std::vector<BrowserEntry> out;
  out.reserve(kBuiltinBrowsers.size());
  for (const char* name : kBuiltinBrowsers) out.push_back({name, true});
  return out;
}

namespace {

// ICU wants "de_DE" or "de-DE"; POSIX locale names may carry ".UTF-8" and "@euro".
std::string icu_locale_name(std::string_view posix) {
  // Cuts at the first dot or at sign: "de_DE.UTF-8" and "de_DE@euro" both give "de_DE".
  std::string name(posix.substr(0, posix.find_first_of(".@")));
  if (name.empty() || name == "C" || name == "POSIX") return "en_US_POSIX";
  return name;
}

std::string time_locale_from_env() {
  // The usual POSIX precedence; a variable set to the empty text counts as unset.
  for (const char* var : {"LC_ALL", "LC_TIME", "LANG"}) {
    const char* value = std::getenv(var);
    if (value != nullptr && *value != '\0') return icu_locale_name(value);
  }
  return "en_US_POSIX";
}

std::optional<std::string> short_pattern(std::unique_ptr<icu::DateFormat> format) {
  // The cast also turns a null format into no pattern.
  auto* simple = dynamic_cast<icu::SimpleDateFormat*>(format.get());
  if (simple == nullptr) return std::nullopt;
  icu::UnicodeString pattern;
  simple->toPattern(pattern);
  std::string out;
  pattern.toUTF8String(out);
  return out;
}

}  // namespace

Regional system_regional() {
  Regional r;
  const icu::Locale locale(time_locale_from_env().c_str());
  if (auto date = short_pattern(std::unique_ptr<icu::DateFormat>(
          icu::DateFormat::createDateInstance(icu::DateFormat::kShort, locale)))) {
    const auto d = date->find('d'), m = date->find('M'), y = date->find('y');
    if (d != std::string::npos && m != std::string::npos && y != std::string::npos) {
      // Only the order of the letters counts: "M/d/yy" has M at 0, d at 2 and y at 5, giving mdy;
      // "dd.MM.yy" gives dmy.
      r.order = y < m && y < d ? DateOrder::ymd : m < d ? DateOrder::mdy : DateOrder::dmy;
    }
  }
  if (auto time = short_pattern(std::unique_ptr<icu::DateFormat>(
          icu::DateFormat::createTimeInstance(icu::DateFormat::kShort, locale)))) {
    // h and K are the 12-hour letters, so "h:mm a" clears the flag and "HH:mm" sets it.
    r.clock24 = time->find_first_of("hK") == std::string::npos;
  }
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::Calendar> calendar(icu::Calendar::createInstance(locale, status));
  if (U_SUCCESS(status) && calendar) {
    // ICU counts Sunday as 1, so Sunday is stored as 0 and Monday as 1.
    r.week_start = static_cast<std::uint8_t>(calendar->getFirstDayOfWeek(status) - UCAL_SUNDAY);
  }
  return r;
}

Settings default_settings() {
  Settings s;
  s.regional = system_regional();
  return s;
}

// The range is checked before the cast: 2 is taken as it is, 7 becomes folder_when_several.
ExtractInto extract_into(std::uint8_t stored) {
  return stored <= 2 ? static_cast<ExtractInto>(stored) : ExtractInto::folder_when_several;
}

void add_to_history(std::vector<std::string>& history, std::string_view entry) {
  constexpr std::string_view kBlanks = " \t\r\n";
  const auto first = entry.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return;
  entry = entry.substr(first, entry.find_last_not_of(kBlanks) - first + 1);
  // An earlier copy is removed first, so a repeated entry moves to the front instead of appearing
  // twice: "b" added to [a, b] gives [b, a].
  std::erase(history, entry);
  history.insert(history.begin(), std::string(entry));
  if (history.size() > 20) history.resize(20);
}

// Entries already in the list keep their place and their flag; missing names, compared exactly,
// are added at the end.
void complete_browser_list(Settings& s) {
  for (const char* name : kBuiltinBrowsers) {
    const bool present = std::any_of(s.browsers.begin(), s.browsers.end(),
                                     [&](const BrowserEntry& e) { return e.name == name; });
    if (!present) s.browsers.push_back({name, true});
  }
}

}  // namespace settings
