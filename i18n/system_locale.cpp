/*
 * Reads the user's languages and number separators from the environment and the C library's locale
 * data. Variables are read through a lookup function, so the same code can run on a given set of
 * values instead of the process's own. Separators that can't be used are left unset, which keeps
 * those of the locale.
 */
#include "i18n/system_locale.h"

#include <langinfo.h>
#include <locale.h>

#include <cstdlib>

#include <unicode/utf8.h>

#include "i18n/locale_names.h"

namespace intl {
namespace {

// The number of characters of a UTF-8 text; nullopt when it is not UTF-8 (a locale of another
// code set, whose separators can't be used as they are).
std::optional<std::size_t> code_points(std::string_view s) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(s.data());
  const auto length = static_cast<std::int32_t>(s.size());
  std::size_t n = 0;
  for (std::int32_t i = 0; i < length; ++n) {
    UChar32 c = 0;
    U8_NEXT(bytes, i, length, c);
    if (c < 0) return std::nullopt;
  }
  return n;
}

}  // namespace

EnvLookup process_env() {
  return [](std::string_view name) -> std::optional<std::string> {
    // getenv needs a terminated string, which a string_view doesn't promise.
    const char* value = std::getenv(std::string(name).c_str());
    if (value == nullptr) return std::nullopt;
    return std::string(value);
  };
}

// A variable that is set but empty counts as unset, and the next name is tried.
std::string first_set(const EnvLookup& env, std::initializer_list<std::string_view> names) {
  for (std::string_view name : names) {
    if (auto value = env(name); value && !value->empty()) return *value;
  }
  return {};
}

std::vector<std::string> preferred_ui_languages(const EnvLookup& env) {
  std::vector<std::string> languages;
  if (auto list = env("LANGUAGE")) {
    std::string_view rest = *list;
    while (!rest.empty()) {
      const std::size_t colon = std::min(rest.find(':'), rest.size());
      // Empty entries are skipped: "de::fr" gives "de" and "fr". The locale variables' own
      // language follows as the last choice.
      if (colon > 0) languages.emplace_back(rest.substr(0, colon));
      rest.remove_prefix(std::min(colon + 1, rest.size()));
    }
  }
  if (std::string messages = first_set(env, {"LC_ALL", "LC_MESSAGES", "LANG"}); !messages.empty()) {
    languages.push_back(std::move(messages));
  }
  return languages;
}

LocaleInfo read_system_regional(const EnvLookup& env) {
  const std::string name = first_set(env, {"LC_ALL", "LC_NUMERIC", "LANG"});
  LocaleInfo info = parse_locale_name(name);
  if (name.empty() || is_posix_locale_name(name)) return info;
  const locale_t locale = ::newlocale(LC_NUMERIC_MASK, name.c_str(), static_cast<locale_t>(nullptr));
  // When the system lacks this locale, the result rests on its name alone.
  if (locale == static_cast<locale_t>(nullptr)) return info;
  // Copied into strings because the returned text belongs to the locale object, which is freed
  // below.
  const std::string decimal = ::nl_langinfo_l(RADIXCHAR, locale);
  const std::string group = ::nl_langinfo_l(THOUSEP, locale);
  ::freelocale(locale);
  info.decimal_setting = code_points(decimal) == 1u ? std::optional(decimal) : std::nullopt;
  const auto group_length = code_points(group);
  // Counted in characters, not bytes: U+202F is three bytes but one separator. An empty text is
  // kept and means no grouping.
  info.group_setting = group_length && *group_length <= 1 ? std::optional(group) : std::nullopt;
  return info;
}

LocaleInfo system_locale_info() {
  // Read once, at the first call; later changes to the environment are not seen.
  static const LocaleInfo info = read_system_regional(process_env());
  return info;
}

}  // namespace intl
